#include "mmsystem/message_framer.h"

namespace win16::mmsystem {

void MessageFramer::feed(const uint8_t* bytes, size_t size, EventSink& sink) {
    m_sink = &sink;
    for (size_t i = 0; i < size; ++i) {
        m_parser.feed(bytes[i], *this);
    }
    m_sink = nullptr;
}

void MessageFramer::reset() {
    m_parser.reset();
    m_sysex.clear();
    m_too_long = false;
}

size_t MessageFramer::take_dropped() {
    const size_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

void MessageFramer::short_message(const ShortMessage& message) {
    const uint8_t bytes[3] = {message.status, message.data1, message.data2};
    m_sink->event(bytes, static_cast<size_t>(message.length));
}

void MessageFramer::stray_byte(uint8_t) {
    ++m_dropped;
}

void MessageFramer::sysex_byte(uint8_t byte) {
    if (m_sysex.size() >= m_max_sysex) {
        m_too_long = true;
        return;
    }
    m_sysex.push_back(byte);
}

void MessageFramer::sysex_end(bool complete) {
    if (complete && !m_too_long) {
        m_sink->event(m_sysex.data(), m_sysex.size());
    } else {
        ++m_dropped;
    }
    m_sysex.clear();
    m_too_long = false;
}

} // namespace win16::mmsystem
