#pragma once
// The telnet layer of a server connection: options are refused, "are you there"
// is answered, subnegotiations are skipped, and the rest is handed on as bytes.
// The state survives between reads, so a command split across two reads is
// understood the same as one that arrives whole.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zw::ics {

struct TelnetEvent {
    enum Kind { Text, Bell } kind = Text;
    std::string bytes;  // for Text: received bytes, carriage returns removed
};

class TelnetDecoder {
  public:
    static constexpr std::size_t kChunk = 16383;
    // Subnegotiations longer than this are given up and their bytes dropped.
    static constexpr std::size_t kMaxSubnegotiation = 4096;

    // Decodes one received block. Text is delivered at a bell, every kChunk bytes
    // and at the end of the block; answers for the peer are appended to `reply`.
    std::vector<TelnetEvent> feed(std::string_view bytes, std::string& reply);

  private:
    enum class State { Data, Iac, Option, SkipOption, Sub, SubIac };
    State state_ = State::Data;
    unsigned char pendingVerb_ = 0;
    std::size_t subLength_ = 0;
};

}  // namespace zw::ics
