/*
 * Loads each record as one binary value from section "Settings" through SettingsRoot, falling back
 * to the class's defaults when the value is missing or fails isValid(), and writes it back the
 * same way. Derived records adjust the result after the base load: Brain clears its analysis byte,
 * and General widens an 18-byte value to 32 bytes. CConfig keeps records in the order they were
 * added and runs load or save over every one of them.
 */
#include "zw/settings/config.h"

#include <algorithm>
#include <cstring>

namespace zw {

bool CConfigItem::load(const SettingsRoot& root) {
    // Starts empty so that no bytes from an earlier load survive a failed read.
    data_.clear();
    Bytes stored;
    bool taken = false;
    if (succeeded(root.readBinary(sectionName(), valueName(), stored))) {
        data_ = std::move(stored);
        taken = isValid();
    }
    if (!taken) {
        // A rejected value (for example 6 bytes for Views) is dropped before the defaults are
        // built.
        data_.clear();
        setDefaults();
    }
    // Cleared even after setDefaults() set it, so a freshly defaulted record is not written by
    // saveIfModified(); a missing Views value ends as {0, 1, 2, 0, 1} and not modified.
    modified_ = false;
    return taken;
}

bool CConfigItem::save(const SettingsRoot& root) {
    // On a failed write the modified flag is left as it was, so a later saveIfModified() tries
    // again.
    if (failed(root.writeBinary(sectionName(), valueName(), data_))) return false;
    modified_ = false;
    return true;
}

bool CConfigItem::saveIfModified(const SettingsRoot& root) {
    // Short-circuits: an unmodified record returns true without touching the registry.
    return !modified_ || save(root);
}

void CConfigItem::setByte(std::size_t index, std::uint8_t value) {
    // Never grows the record: an index past its length is ignored, and an unchanged value leaves
    // the modified flag alone.
    if (index >= data_.size() || data_[index] == value) return;
    data_[index] = value;
    modified_ = true;
}

void CConfigViews::setDefaults() {
    data_ = {0, 1, 2, 0, 1};
    modified_ = true;
}

bool CConfigBrain::load(const SettingsRoot& root) {
    const bool taken = CConfigItem::load(root);
    // data_ is always LENGTH bytes here, since the base load either accepted an 8-byte value or
    // built defaults; the flag stays cleared even when the stored byte was 1.
    data_[AnalysisMode] = 0;
    return taken;
}

void CConfigBrain::setDefaults() {
    data_ = {0, 0, 0, 1, 1, 1, 1, 1};
    modified_ = true;
}

bool CConfigGeneral::load(const SettingsRoot& root) {
    const bool taken = CConfigItem::load(root);
    // An 18-byte value passed isValid(); its bytes go over the 32-byte defaults, so bytes 18 to 31
    // take their default values.
    if (data_.size() == OLD_LENGTH) {
        const std::vector<std::uint8_t> old = data_;
        setDefaults();  // leaves the record modified, so the next save stores the new form
        std::copy(old.begin(), old.end(), data_.begin());
    }
    return taken;
}

void CConfigGeneral::setDefaults() {
    // Zeroes all 32 bytes first, so every byte not set below is 0.
    data_.assign(LENGTH, 0);
    data_[ShowAnnotations] = 1;
    data_[BoardOptions] = 1;
    data_[AutosaveLastGame] = 1;
    data_[ShortNotation] = 1;
    data_[Figurines] = 1;
    data_[ShowOpeningName] = 1;
    data_[Sound] = 1;
    data_[AnimationSpeed] = 100;
    std::memcpy(&data_[PieceLetters], " NBRQK", 6);  // the seventh letter stays 0
    data_[InsertScoreDepth] = 1;
    data_[InsertTime] = 1;
    data_[ShowsAbsoluteScore] = 1;
    data_[ShowAbsoluteScore] = 1;
    modified_ = true;
}

std::string CConfigGeneral::pieceLetters() const {
    std::string letters;
    // Stops at the first zero byte or after seven bytes; the defaults give the six letters "
    // NBRQK".
    for (std::size_t i = 0; i < PIECE_LETTER_COUNT && byte(PieceLetters + i) != 0; ++i)
        letters += static_cast<char>(byte(PieceLetters + i));
    return letters;
}

CConfigItem& CConfig::add(std::unique_ptr<CConfigItem> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

bool CConfig::loadAll(const SettingsRoot& root) {
    bool all = true;
    // load() comes before `&&`, so each record is loaded even after an earlier one failed.
    for (auto& item : items_) all = item->load(root) && all;
    return all;
}

bool CConfig::saveAll(const SettingsRoot& root) {
    bool all = true;
    // As in loadAll, each record is saved even after an earlier failure.
    for (auto& item : items_) all = item->save(root) && all;
    return all;
}

CConfig CConfig::standard() {
    // Views, Brain, General in this order; find() returns the first match.
    CConfig config;
    config.add(std::make_unique<CConfigViews>());
    config.add(std::make_unique<CConfigBrain>());
    config.add(std::make_unique<CConfigGeneral>());
    return config;
}

}  // namespace zw
