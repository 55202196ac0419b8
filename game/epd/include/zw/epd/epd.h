#pragma once
// EPD records: the four position fields, optional move counters and the
// operations, read leniently from the forms test suites use in the wild and
// written back in one canonical form.
//
// Decisions:
// - Operands are kept unquoted; an operand that was quoted, or that needs it
//   (blank, ";", quote, empty), is written quoted with "\"" and "\\" escaped.
// - A repeated opcode replaces the earlier operation, so rewriting a record
//   never carries an operation twice.
// - The last operation needs no ";", empty operations (";;") are skipped.
// - Move counters after the fourth field count only as a pair of numbers.
// - "startpos" alone stands for the initial position.
// - A record is malformed when its position does not read or a quote is left
//   open; readers report it with its line number and go on.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw::epd {

struct Operation {
    std::string opcode;
    std::vector<std::string> operands;
    bool quoted = false;  // an operand was written as a string
};

struct Record {
    std::string position;  // the four fields, single blanks between them
    std::optional<int> halfMoves, fullMoves;
    std::vector<Operation> operations;

    const Operation* find(std::string_view opcode) const;
    // The first operand, or empty.
    std::string operand(std::string_view opcode) const;
    // Replaces an operation of that opcode or appends one.
    void set(std::string_view opcode, std::vector<std::string> operands, bool quoted = false);
    void remove(std::string_view opcode);
    // A whole FEN: counters from the record, else "hmvc"/"fmvn", else 0 and 1.
    std::string fen() const;
    // "id" when the record has one, else empty.
    std::string id() const { return operand("id"); }
    // Scored records have an expected ("bm") or refuted ("am") move.
    bool scored() const { return find("bm") || find("am"); }
};

// One record from one line; nullopt with `error` set when malformed. Blank lines
// and lines starting with "#" are not records: nullopt with `error` empty.
std::optional<Record> parseRecord(std::string_view line, std::string* error = nullptr);

std::string writeRecord(const Record& record);

struct LineError {
    int line = 0;
    std::string message;
};

struct Suite {
    std::vector<Record> records;
    std::vector<int> lines;  // the line number of each record
    std::vector<LineError> errors;
};

Suite readSuite(std::istream& in);
// An unreadable file comes back as one error on line 0.
Suite readSuiteFile(const std::string& path);

}  // namespace zw::epd
