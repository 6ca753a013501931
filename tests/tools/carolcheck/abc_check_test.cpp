// The carol checker reads ABC as abc2midi plays it; each broken tune in the
// table must be refused with the bar or line that is wrong, and each sound
// one, however much of ABC it uses, must pass.
#include "tools/carolcheck/abc_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace {

struct Case {
    const char* name;
    std::string abc;
    int line;            // line the problem is reported at; 0 for a sound tune
    const char* message; // part of the message expected
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const std::string HEAD = "X:1\nT:t\nM:4/4\nL:1/4\nK:G\n";

const std::vector<Case> CASES = {
    {"upbeat and short final bar make one bar",
     "X:1\nT:t\nM:3/4\nL:1/4\nK:G\n"
     "D|G G A|B2 A|G2\n",
     0, ""},
    {"ties, chords, grace notes and rests",
     "X:1\nT:t\nM:4/4\nL:1/8\nK:D\n"
     "d4- d2 {e}c2|[DFA]4 z2 A2|\n",
     0, ""},
    {"triplet and broken rhythm fill the bar",
     "X:1\nT:t\nM:2/4\nL:1/8\nK:C\n"
     "(3cde c2|G>A G<A|(3:2:2G2A B2|c4|\n",
     0, ""},
    {"repeat with first and second ending",
     "X:1\nT:t\nM:3/4\nL:1/4\nK:C\n"
     "|:C D E|[1 F2 G:|[2 c3|]\n",
     0, ""},
    {"inline metre and note length changes",
     "X:1\nT:t\nM:4/4\nL:1/4\nK:C\n"
     "C D E F|[M:3/4] G A B|[L:1/8]c6|]\n",
     0, ""},
    {"parts in played order, the bar running across them",
     "X:1\nT:t\nM:4/4\nL:1/4\nP:AB\nK:C\nP:A\nG|c B A G|F E D\nP:B\nC|E4-|E3|]\n", 0, ""},
    {"words: hyphens, extenders, stars, tildes, escaped hyphens",
     "X:1\nT:t\nM:4/4\nL:1/4\nK:C\nC D E F|G2- G A|B c d e|\n"
     "w:Glo-ri-a in_ ex-cel-sis Bo\\-nus De~o *\n",
     0, ""},
    {"words in the second voice are counted against it",
     "X:1\nT:t\nM:2/4\nL:1/4\nK:C\nV:1\nc d|e2|\nw:one two three\nV:2\nC, D,|E,2|\nw:one two\n", 11,
     "2 syllables under 3 notes of line 10"},

    {"a bar too long", HEAD + std::string("G A B c|d2 c B A|G4|\n"), 6,
     "bar 2 of the melody lasts 5/4, the metre 1/1"},
    {"a bar too short in the middle", HEAD + std::string("G A B c|d2 c|G4|\n"), 6,
     "bar 2 of the melody lasts 3/4"},
    {"missing upbeat", HEAD + std::string("G A B c|d2 c B|G3|\n"), 6,
     "a short final bar needs an upbeat to complete it"},
    {"upbeat not completed by the final bar", HEAD + std::string("D|G A B c|d4|\n"), 6,
     "with the upbeat of 1/4 makes 5/4, not one bar of 1/1"},
    {"unmarked triplet", "X:1\nT:t\nM:2/4\nL:1/8\nK:C\ncde c2|c4|\n", 6,
     "bar 1 of the melody lasts 5/8, the metre 1/2"},
    {"second ending too long when unfolded",
     "X:1\nT:t\nM:3/4\nL:1/4\nK:C\n"
     "|:C D E|[1 F2 G:|[2 c4|]\n",
     6, "lasts 1/1"},
    {"more syllables than notes", HEAD + std::string("G A B c|d4|\nw:Ho-ly, ho-ly, ho-ly\n"), 7,
     "6 syllables under 5 notes of line 6"},
    {"fewer syllables than notes", HEAD + std::string("G A B c|d4|\nw:Ho-ly, ho-ly\n"), 7,
     "4 syllables under 5 notes"},
    {"each verse under a line is counted against it",
     HEAD + std::string("G A B c|d4|\nw:Ho-ly, ho-ly, Lord\nw:Ho-ly, ho-ly\n"), 8,
     "4 syllables under 5 notes of line 6"},
    {"a rest takes no syllable", HEAD + std::string("G z B c|d4|\nw:a b c d e\n"), 7,
     "5 syllables under 4 notes"},
    {"words marking their bars, a rest bar left out",
     HEAD + std::string("G A B c|z4|d4|\nw:Ho-ly, ho-ly,||Lord|\n"), 0, ""},
    {"a syllable on a rest", HEAD + std::string("G A B c|z4|d4|\nw:Ho-ly, ho-ly,|Lord|\n"), 7,
     "a syllable falls on a rest: bar 2 of line 6"},
    {"a bar of words short by one and the next long by one",
     HEAD + std::string("G A B c|d2 e2|\nw:Ho-ly ho|ly, Lord, God|\n"), 7,
     "3 syllables under the 4 notes of bar 1 of line 6"},
    {"a verse that stops before its part ends",
     "X:1\nT:t\nM:4/4\nL:1/4\nP:AA\nK:C\nP:A\nC D E F|G4|\nw:a b c d e\nw:f g h i j\n"
     "G F E D|C4|\nw:k l m n o\n",
     11, "line 11 has 1 verses of words under it, the lines of part A before it 2"},
    {"a hold then a hyphen, sung a note late by abc2midi",
     HEAD + std::string("G A B c|d4|\nw:Glo-ri_-a in\n"), 7, "'_-' in words"},
    {"a hold after a joined syllable, joined to the next word by abc2midi",
     HEAD + std::string("G A B c|d4|\nw:Glo-ri_ a in\n"), 7,
     "a hold right after the syllable 'ri'"},
    {"a hold after a syllable joined across a hold, joined to the next word by abc2midi",
     HEAD + std::string("G A B c|d4|\nw:Glo- _ ri_ a\n"), 7,
     "a hold right after the syllable 'ri'"},
    {"an apostrophe opening a joined syllable, dropped by abc2midi",
     HEAD + std::string("G A B c|d4|\nw:Gath-'ring win-ter fuel\n"), 7,
     "a joined syllable that begins with an apostrophe ('\'ring')"},
    {"words held rightly: a space before each hold, the apostrophe before the hyphen",
     HEAD + std::string("G A B c|d4|\nw:Gath'- _ ring win _\n"), 0, ""},
    {"an instrumental line of the melody without its stars",
     "X:1\nT:t\nM:4/4\nL:1/4\nP:IA\nK:C\nP:I\nG A B c|\nP:A\nC D E F|G4|\nw:a b c d e\n", 8,
     "a line of the melody with notes and no w: line under it"},
    {"a line of rests needs no words",
     "X:1\nT:t\nM:4/4\nL:1/4\nP:AXA\nK:C\nP:A\nC D E F|G4|\nw:a b c d e\nP:X\nz4|\n", 0, ""},
    {"melody too low", HEAD + std::string("G, A, B, C|D4|\n"), 6, "goes down to G3"},
    {"melody too high with the key's sharp", "X:1\nT:t\nM:2/4\nL:1/4\nK:E\ne g|e2|\n", 6,
     "goes up to G#5"},
    {"melody wider than a twelfth", HEAD + std::string("A, B, C D|E F G A|B c d e|f4|\n"), 6,
     "wider than a twelfth"},
    {"part played but never written", "X:1\nT:t\nM:4/4\nL:1/4\nP:AB\nK:C\nP:A\nC D E F|G4|\n", 5,
     "part B is played but never written"},
    {"metre not understood", "X:1\nT:t\nM:four\nL:1/4\nK:C\nC D E F|\n", 3,
     "metre 'four' not understood"},

    // The chord accompaniment against the melody.
    {"chords that fit the melody, a pattern changed for a 3/4 bar, drums on the beat",
     "X:1\nT:t\nM:2/4\nL:1/8\nK:Am\n%%MIDI gchord fczc\n%%MIDI drum dzdd 36 38 42 90 70 60\n"
     "%%level -2.5\n"
     "\"Am\"A c \"E\"B \"E\"^G|[M:3/4][I:MIDI= gchord fzczcz][I:MIDI= drum dzdzdd 36 38 42 42 90 "
     "70 "
     "60 60]\"Am\"A2 \"Dm\"F2 \"E\"E2|"
     "[M:2/4][I:MIDI= gchord fczc][I:MIDI= drum dzdd 36 38 42 90 70 60]\"Am\"A4|\n",
     0, ""},
    {"a passing note under a freshly struck chord",
     "X:1\nT:t\nM:3/4\nL:1/4\nK:F\n%%MIDI gchord fcc\n\"Bb\"F E D|\"F\"C3|\n", 7,
     "bar 1, beat 2: the melody's E4 sounds a semitone from the F of the accompaniment's Bb"},
    {"a chord written between two strikes is never heard",
     "X:1\nT:t\nM:4/4\nL:1/4\nK:F\n%%MIDI gchord f2c2\n\"F\"A \"C\"G2 \"Dm\"F|\"F\"F4|\n", 7,
     "beat 4: the melody's F4 sounds a semitone from the E of the accompaniment's C"},
    {"a held melody note under the bass of the next chord",
     "X:1\nT:t\nM:4/4\nL:1/4\nK:C\n%%MIDI gchord fzcz\n\"C\"c2 \"G\"B2|\"F\"E4|\n", 7,
     "beat 1: the melody's E4 sounds a semitone from the F of the accompaniment's F"},
    {"a chord struck between the beats",
     "X:1\nT:t\nM:2/4\nL:1/8\nK:Am\n%%MIDI gchord fczc\n\"Am\"A c B ^G|\"Am\"A4|\n", 7,
     "the chord struck after beat 2: the melody's G#4 sounds a semitone from the A"},
    {"every place is named once, with the times it is played",
     "X:1\nT:t\nM:3/4\nL:1/4\nP:AA\nK:F\n%%MIDI gchord fcc\nP:A\n\"Bb\"F E D|\"F\"C3|\n", 9,
     "(2 times as played)"},
    {"a drum pattern dividing the bar into five",
     HEAD + std::string("%%MIDI drum dzddd 36 38 38 38 90 70 70 70\nG A B c|d4|\n"), 6,
     "drum pattern 'dzddd' divides the bar of 4/4 into 5: its hits fall between the beats"},
    {"a drum pattern carried into a bar of another metre",
     "X:1\nT:t\nM:2/4\nL:1/8\nK:C\n%%MIDI drum ddzd 36 38 42 90 70 60\nc d e f|\n"
     "[M:3/4]g2 f2 e2|[M:2/4]c4|\n",
     8, "drum pattern 'ddzd' divides the bar of 3/4 into 4"},
    {"a compound pattern in a bar of simple time",
     "X:1\nT:t\nM:2/2\nL:1/8\nK:C\n%%MIDI drum dzddzd 36 42 42 36 80 50 50 70\nc4 d4|e8|\n", 6,
     "drum pattern 'dzddzd' divides the bar of 2/2 into 6"},
    {"a drum note outside the General MIDI map",
     HEAD + std::string("%%MIDI drum dd 36 85 90 70\nG A B c|d4|\n"), 6,
     "drum note 85 is outside the General MIDI percussion map (35 to 81)"},
    {"a drum pattern without a note for each hit",
     HEAD + std::string("%%MIDI drum dddd 36 38 90 70\nG A B c|d4|\n"), 6,
     "wants a note and a velocity for each"},
    {"a level that is no number of decibels", HEAD + std::string("%%level loud\nG A B c|d4|\n"), 6,
     "%%level wants decibels from -40 to 20"},
};

class AbcCheck : public ::testing::TestWithParam<Case> {};

TEST_P(AbcCheck, FindsExactlyTheFault) {
    const Case& c = GetParam();
    std::vector<carolcheck::Problem> problems = carolcheck::check_abc(c.abc);
    std::string all;
    for (const auto& p : problems)
        all += std::to_string(p.line) + ": " + p.message + "\n";
    if (c.line == 0) {
        EXPECT_TRUE(problems.empty()) << all;
        return;
    }
    ASSERT_FALSE(problems.empty()) << "the broken tune passed";
    EXPECT_EQ(problems.front().line, c.line) << all;
    EXPECT_NE(problems.front().message.find(c.message), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Tunes, AbcCheck, ::testing::ValuesIn(CASES));

// The build runs the tool, so its exit status and the file and line it
// names are what stop a bad carol.
TEST(CarolcheckTool, NamesTheFileAndLineAndFails) {
    const win16::testing::TempDir scratch("carolcheck-");
    const std::filesystem::path& dir = scratch.path();
    std::filesystem::path good = dir / "good.abc", bad = dir / "bad.abc";
    std::ofstream(good) << HEAD << "G A B c|d4|\n";
    std::ofstream(bad) << HEAD << "G A B c|d2 c B A|G4|\n";

    auto run = [](const std::filesystem::path& file, std::string& output) {
        std::string command = std::string(CAROLCHECK_PATH) + " '" + file.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        std::array<char, 256> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe))
            output += buffer.data();
        return pclose(pipe);
    };
    std::string output;
    EXPECT_EQ(run(good, output), 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_NE(run(bad, output), 0);
    EXPECT_NE(output.find(bad.string() + ":6: bar 2 of the melody lasts 5/4"), std::string::npos)
        << output;
}

} // namespace
