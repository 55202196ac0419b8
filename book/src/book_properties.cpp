// Book properties: description, counters, attributes, chain statistics.
#include <cstring>
#include <string>

#include "zw/book/book.h"

namespace zw::book {

Status CBook::setDescription(const std::string& text) {
    Status s = checkWritable();
    if (failed(s)) return s;
    // The text begins at byte 4 and needs a zero byte after it, so a 512-byte record takes at most
    // 507 characters. description_ changes only after the record is stored.
    if (static_cast<int>(text.size()) >= recordSize_ - 4) return E_INVALIDARG;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(recordSize_), 0);
    std::memcpy(rec.data() + 4, text.data(), text.size());
    const int n = header_.descriptionRecord;
    // Memory mode changes the record and leaves the disk to writeBack; direct mode writes it to
    // the file at once.
    if (memoryMode_) {
        std::memcpy(recordPtr(n), rec.data(), rec.size());
        markChanged(n);
    } else {
        s = writeAt(static_cast<std::uint64_t>(n) * recordSize_, rec.data(), rec.size());
        if (failed(s)) return s;
    }
    description_ = text;
    return S_OK;
}

Status CBook::setReadOnly(bool on) {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    // Checks writable_ alone, not checkWritable, so a book whose read-only attribute is set can
    // still have it cleared.
    if (!writable_) return E_ACCESSDENIED;
    if (on)
        header_.attributes |= kAttrReadOnly;
    else
        header_.attributes &= static_cast<std::uint16_t>(~kAttrReadOnly);
    return writeHeader();
}

Status CBook::flushHeader() {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    if (!writable_) return E_ACCESSDENIED;
    return writeHeader();
}

Status CBook::setScoreByMoveOrder(bool on) {
    Status s = checkWritable();
    if (failed(s)) return s;
    if (on)
        header_.attributes |= kAttrScoreByMoveOrder;
    else
        header_.attributes &= static_cast<std::uint16_t>(~kAttrScoreByMoveOrder);
    return writeHeader();
}

// Walks every index slot's chain through the link in each record's first two bytes. The count
// stops at recordCount so a looping chain ends, and a record that fails to load ends its chain.
int CBook::maxChainLength() {
    if (!isOpen()) return 0;
    int longest = 0;
    for (const std::uint16_t start : index_) {
        int length = 0;
        for (int r = start; validLink(r) && length < header_.recordCount; ++length) {
            std::uint8_t* rec = nullptr;
            if (failed(loadRecord(r, &rec))) break;
            r = getU16(rec);
        }
        longest = std::max(longest, length);
    }
    return longest;
}

Status CBook::getProperty(std::string_view name, std::string* value) {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    // Unknown names return E_INVALIDARG and leave *value untouched.
    if (name == "Description")
        *value = description_;
    else if (name == "NumberOfPositions")
        *value = std::to_string(header_.positionCount);
    else if (name == "NumberOfMoves")
        *value = std::to_string(header_.moveCount);
    else if (name == "FileName")
        *value = path_;
    else if (name == "ReadOnly")
        *value = readOnly() ? "1" : "0";
    else if (name == "ScoreByMoveOrder")
        *value = scoreByMoveOrder() ? "1" : "0";
    else if (name == "MaxChainLength")
        *value = std::to_string(maxChainLength());
    else
        return E_INVALIDARG;
    return S_OK;
}

Status CBook::putProperty(std::string_view name, const std::string& value) {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    // Any value but empty or "0" counts as on, so "yes" sets a flag.
    const bool on = !value.empty() && value != "0";
    if (name == "Description") return setDescription(value);
    if (name == "ReadOnly") return setReadOnly(on);
    if (name == "ScoreByMoveOrder") return setScoreByMoveOrder(on);
    return E_INVALIDARG;
}

}  // namespace zw::book
