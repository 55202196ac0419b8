/*
 * Splits a byte stream into text and bell events, strips telnet commands, refuses every option the
 * peer offers or requests, and appends the replies to a caller-supplied string. The parser state
 * lives in state_, so a command split across two feed calls is finished by the next call. Text
 * becomes an event when it reaches kChunk bytes, before a bell, and at the end of each call.
 */
#include "zw/ics/telnet.h"

namespace zw::ics {
namespace {
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                        AYT = 246, SE = 240;
}

std::vector<TelnetEvent> TelnetDecoder::feed(std::string_view bytes, std::string& reply) {
    std::vector<TelnetEvent> out;
    std::string text;
    // Clearing after the move leaves text empty and reusable whatever the moved-from state was.
    auto flush = [&] {
        if (!text.empty()) out.push_back({TelnetEvent::Text, std::move(text)});
        text.clear();
    };
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (state_) {
            // Carriage returns are dropped, so "\r\n" line ends arrive as a bare '\n'.
            case State::Data:
                if (c == IAC) {
                    state_ = State::Iac;
                } else if (c == '\r') {
                } else if (c == 7) {
                    // Flushing first keeps text that came before the bell ahead of it in the event
                    // order.
                    flush();
                    out.push_back({TelnetEvent::Bell, {}});
                } else {
                    text.push_back(ch);
                    if (text.size() >= kChunk) flush();
                }
                break;
            case State::Iac:
                // Any command byte not handled below, such as NOP, is dropped and decoding returns
                // to data.
                state_ = State::Data;
                if (c == IAC) {
                    text.push_back(ch);  // an escaped 255 is a data byte
                    if (text.size() >= kChunk) flush();
                } else if (c == AYT) {
                    reply += "YES IAM HERE\r\n";
                } else if (c == WILL || c == DO) {
                    pendingVerb_ = c;
                    state_ = State::Option;
                } else if (c == WONT || c == DONT) {
                    // WONT and DONT need no answer; only their option byte is skipped.
                    state_ = State::SkipOption;
                } else if (c == SB) {
                    subLength_ = 0;
                    state_ = State::Sub;
                }
                break;
            case State::Option:
                reply.push_back(static_cast<char>(IAC));
                // WILL is answered with DONT and DO with WONT, echoing the option byte, so IAC
                // WILL 1 yields IAC DONT 1.
                reply.push_back(static_cast<char>(pendingVerb_ == WILL ? DONT : WONT));
                reply.push_back(ch);
                state_ = State::Data;
                break;
            case State::SkipOption:
                state_ = State::Data;
                break;
            // Subnegotiation content is discarded until IAC SE; after more than kMaxSubnegotiation
            // bytes without an IAC, decoding falls back to data and later bytes become text.
            case State::Sub:
                if (c == IAC)
                    state_ = State::SubIac;
                else if (++subLength_ > kMaxSubnegotiation)
                    state_ = State::Data;
                break;
            case State::SubIac:
                // IAC followed by anything other than SE stays inside the subnegotiation.
                state_ = c == SE ? State::Data : State::Sub;
                break;
        }
    }
    flush();
    return out;
}

}  // namespace zw::ics
