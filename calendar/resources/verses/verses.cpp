// The verses of the 25 days in two translations, as the program's string
// table. A day's verse is string base + index; a verse too long for one
// 255-character string goes on in the string 25 numbers higher, and the
// two are shown joined without anything between them, so a split falls
// after a blank. Each verse ends with an empty line and its reference,
// naming the translation.
//
// 600..648: King James Version, the 1769 standard text (the Pure Cambridge
// Edition; the words in brackets there, supplied by the translators, stand
// plain as in print, and its ligature ae is written as two letters for the
// 8-bit table: "Caesar", "Judaea").
// 700..747: World English Bible (public domain), its 2020 stable text word
// for word and with its punctuation, but for its curly quotation
// marks and apostrophes written as straight ones for the 8-bit table, and
// a quotation mark opened or closed where the day's excerpt begins or ends
// inside a speech. An excerpt that stops where the verse goes on with a
// colon or semicolon ends with a full stop, and one that starts inside a
// sentence starts with a capital.
#include <win16/kernel.h>
#include <win16/resource.h>

namespace {

constexpr Win16String VERSES[] = {
    // King James Version
    {600, "In those days came John the Baptist, preaching in the wilderness of Judaea, And saying, "
          "Repent ye: for the kingdom of heaven is at hand.\n\nMatthew 3:1-2 (King James Version)"},
    {601, "I indeed baptize you with water unto repentance: but he that cometh after me is "
          "mightier than I, whose shoes I am not worthy to bear: he shall baptize you with the "
          "Holy Ghost, and with fire.\n\nMatthew 3:11 (King James Version)"},
    {602, "Now the birth of Jesus Christ was on this wise: When as his mother Mary was espoused to "
          "Joseph, before they came together, she was found with child of the Holy "
          "Ghost.\n\nMatthew 1:18 (King James Version)"},
    {603, "Then Joseph her husband, being a just man, and not willing to make her a publick "
          "example, was minded to put her away privily.\n\nMatthew 1:19 (King James Version)"},
    {604, "But while he thought on these things, behold, the angel of the Lord appeared unto him "
          "in a dream, "},
    {605, "And she shall bring forth a son, and thou shalt call his name JESUS: for he shall save "
          "his people from their sins.\n\nMatthew 1:21 (King James Version)"},
    {606, "Now all this was done, that it might be fulfilled which was spoken of the Lord by the "
          "prophet, saying, "},
    {607, "Then Joseph being raised from sleep did as the angel of the Lord had bidden him, and "
          "took unto him his wife: And knew her not till she had brought forth her firstborn son: "
          "and he called his name JESUS.\n\nMatthew 1:24-25 (King James Version)"},
    {608, "And it came to pass in those days, that there went out a decree from Caesar Augustus, "
          "that all the world should be taxed.\n\nLuke 2:1 (King James Version)"},
    {609, "And Joseph also went up from Galilee, out of the city of Nazareth, into Judaea, unto "
          "the city of David, which is called Bethlehem; (because he was of the house and lineage "
          "of David:)\n\nLuke 2:4 (King James Version)"},
    {610, "To be taxed with Mary his espoused wife, being great with child.\n\nLuke 2:5 (King "
          "James Version)"},
    {611, "And so it was, that, while they were there, the days were accomplished that she should "
          "be delivered. "},
    {612, "And there were in the same country shepherds abiding in the field, keeping watch over "
          "their flock by night.\n\nLuke 2:8 (King James Version)"},
    {613, "And, lo, the angel of the Lord came upon them, and the glory of the Lord shone round "
          "about them: and they were sore afraid.\n\nLuke 2:9 (King James Version)"},
    {614, "And the angel said unto them, Fear not: for, behold, I bring you good tidings of great "
          "joy, which shall be to all people. For unto you is born this day in the city of David a "
          "Saviour, which is Christ the Lord.\n\nLuke 2:10-11 (King James Version)"},
    {615, "And this shall be a sign unto you; Ye shall find the babe wrapped in swaddling clothes, "
          "lying in a manger.\n\nLuke 2:12 (King James Version)"},
    {616, "And suddenly there was with the angel a multitude of the heavenly host praising God, "
          "and saying, Glory to God in the highest, and on earth peace, good will toward "
          "men.\n\nLuke 2:13-14 (King James Version)"},
    {617, "And it came to pass, as the angels were gone away from them into heaven, the shepherds "
          "said one to another, "},
    {618, "And they came with haste, and found Mary, and Joseph, and the babe lying in a "
          "manger.\n\nLuke 2:16 (King James Version)"},
    {619, "And when they had seen it, they made known abroad the saying which was told them "
          "concerning this child. And all they that heard it wondered at those things which were "
          "told them by the shepherds.\n\nLuke 2:17-18 (King James Version)"},
    {620, "And the shepherds returned, glorifying and praising God for all the things that they "
          "had heard and seen, as it was told unto them.\n\nLuke 2:20 (King James Version)"},
    {621, "Now when Jesus was born in Bethlehem of Judaea in the days of Herod the king, behold, "
          "there came wise men from the east to Jerusalem, "},
    {622, "When they had heard the king, they departed; and, lo, the star, which they saw in the "
          "east, went before them, till it came and stood over where the young child was. "},
    {623, "And when they were come into the house, they saw the young child with Mary his mother, "
          "and fell down, and worshipped him: "},
    {624,
     "For God so loved the world, that he gave his only begotten Son, that whosoever believeth in "
     "him should not perish, but have everlasting life.\n\nJohn 3:16 (King James Version)"},
    {629, "saying, Joseph, thou son of David, fear not to take unto thee Mary thy wife: for that "
          "which is conceived in her is of the Holy Ghost.\n\nMatthew 1:20 (King James Version)"},
    {631, "Behold, a virgin shall be with child, and shall bring forth a son, and they shall call "
          "his name Emmanuel, which being interpreted is, God with us.\n\nMatthew 1:22-23 (King "
          "James Version)"},
    {636, "And she brought forth her firstborn son, and wrapped him in swaddling clothes, and laid "
          "him in a manger; because there was no room for them in the inn.\n\nLuke 2:6-7 (King "
          "James Version)"},
    {642, "Let us now go even unto Bethlehem, and see this thing which is come to pass, which the "
          "Lord hath made known unto us.\n\nLuke 2:15 (King James Version)"},
    {646, "Saying, Where is he that is born King of the Jews? for we have seen his star in the "
          "east, and are come to worship him.\n\nMatthew 2:1-2 (King James Version)"},
    {647, "When they saw the star, they rejoiced with exceeding great joy.\n\nMatthew 2:9-10 (King "
          "James Version)"},
    {648, "and when they had opened their treasures, they presented unto him gifts; gold, and "
          "frankincense, and myrrh.\n\nMatthew 2:11 (King James Version)"},
    // World English Bible
    {700,
     "In those days, John the Baptizer came, preaching in the wilderness of Judea, saying, "
     "\"Repent, for the Kingdom of Heaven is at hand!\"\n\nMatthew 3:1-2 (World English Bible)"},
    {701, "\"I indeed baptize you in water for repentance, but he who comes after me is mightier "
          "than I, whose sandals I am not worthy to carry. He will baptize you in the Holy "
          "Spirit.\"\n\nMatthew 3:11 (World English Bible)"},
    {702, "Now the birth of Jesus Christ was like this: After his mother, Mary, was engaged to "
          "Joseph, before they came together, she was found pregnant by the Holy "
          "Spirit.\n\nMatthew 1:18 (World English Bible)"},
    {703, "Joseph, her husband, being a righteous man, and not willing to make her a public "
          "example, intended to put her away secretly.\n\nMatthew 1:19 (World English Bible)"},
    {704, "But when he thought about these things, behold, an angel of the Lord appeared to him in "
          "a dream, "},
    {705, "\"She shall give birth to a son. You shall name him Jesus, for it is he who shall save "
          "his people from their sins.\"\n\nMatthew 1:21 (World English Bible)"},
    {706, "Now all this has happened that it might be fulfilled which was spoken by the Lord "
          "through the prophet, saying, "},
    {707, "Joseph arose from his sleep, and did as the angel of the Lord commanded him, and took "
          "his wife to himself; and didn't know her sexually until she had given birth to her "
          "firstborn son. He named him Jesus.\n\nMatthew 1:24-25 (World English Bible)"},
    {708, "Now in those days, a decree went out from Caesar Augustus that all the world should be "
          "enrolled.\n\nLuke 2:1 (World English Bible)"},
    {709, "Joseph also went up from Galilee, out of the city of Nazareth, into Judea, to David's "
          "city, which is called Bethlehem, because he was of the house and family of "
          "David.\n\nLuke 2:4 (World English Bible)"},
    {710, "To enroll himself with Mary, who was pledged to be married to him as wife, being "
          "pregnant.\n\nLuke 2:5 (World English Bible)"},
    {711, "While they were there, the day had come for her to give birth. She gave birth to her "
          "firstborn son. She wrapped him in bands of cloth and laid him in a feeding trough, "
          "because there was no room for them in the inn.\n\nLuke 2:6-7 (World English Bible)"},
    {712, "There were shepherds in the same country staying in the field, and keeping watch by "
          "night over their flock.\n\nLuke 2:8 (World English Bible)"},
    {713, "Behold, an angel of the Lord stood by them, and the glory of the Lord shone around "
          "them, and they were terrified.\n\nLuke 2:9 (World English Bible)"},
    {714, "The angel said to them, \"Don't be afraid, for behold, I bring you good news of great "
          "joy which will be to all the people. For there is born to you today, in David's city, a "
          "Savior, who is Christ the Lord.\"\n\nLuke 2:10-11 (World English Bible)"},
    {715, "\"This is the sign to you: you will find a baby wrapped in strips of cloth, lying in a "
          "feeding trough.\"\n\nLuke 2:12 (World English Bible)"},
    {716, "Suddenly, there was with the angel a multitude of the heavenly army praising God and "
          "saying, \"Glory to God in the highest, on earth peace, good will toward men.\"\n\nLuke "
          "2:13-14 (World English Bible)"},
    {717, "When the angels went away from them into the sky, the shepherds said to one another, "
          "\"Let's go to Bethlehem, now, and see this thing that has happened, which the Lord has "
          "made known to us.\"\n\nLuke 2:15 (World English Bible)"},
    {718, "They came with haste and found both Mary and Joseph, and the baby was lying in the "
          "feeding trough.\n\nLuke 2:16 (World English Bible)"},
    {719, "When they saw it, they publicized widely the saying which was spoken to them about this "
          "child. All who heard it wondered at the things which were spoken to them by the "
          "shepherds.\n\nLuke 2:17-18 (World English Bible)"},
    {720, "The shepherds returned, glorifying and praising God for all the things that they had "
          "heard and seen, just as it was told them.\n\nLuke 2:20 (World English Bible)"},
    {721, "Now when Jesus was born in Bethlehem of Judea in the days of King Herod, behold, wise "
          "men from the east came to Jerusalem, "},
    {722, "They, having heard the king, went their way; and behold, the star, which they saw in "
          "the east, went before them until it came and stood over where the young child was. "},
    {723, "They came into the house and saw the young child with Mary, his mother, and they fell "
          "down and worshiped him. Opening their treasures, they offered to him gifts: gold, "
          "frankincense, and myrrh.\n\nMatthew 2:11 (World English Bible)"},
    {724, "For God so loved the world, that he gave his only born Son, that whoever believes in "
          "him should not perish, but have eternal life.\n\nJohn 3:16 (World English Bible)"},
    {729, "saying, \"Joseph, son of David, don't be afraid to take to yourself Mary as your wife, "
          "for that which is conceived in her is of the Holy Spirit.\"\n\nMatthew 1:20 (World "
          "English Bible)"},
    {731, "\"Behold, the virgin shall be with child, and shall give birth to a son. They shall "
          "call his name Immanuel,\" which is, being interpreted, \"God with us.\"\n\nMatthew "
          "1:22-23 (World English Bible)"},
    {746, "saying, \"Where is he who is born King of the Jews? For we saw his star in the east, "
          "and have come to worship him.\"\n\nMatthew 2:1-2 (World English Bible)"},
    {747, "When they saw the star, they rejoiced with exceedingly great joy.\n\nMatthew 2:9-10 "
          "(World English Bible)"},
};

} // namespace

WIN16_STRINGTABLE(VERSES);
