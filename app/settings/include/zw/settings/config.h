#pragma once
// The three binary settings records of the main program ("Views", "Brain",
// "General") and the container that loads and saves them together.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zw/settings/settings_root.h"

namespace zw {

// One record: a byte array stored as one binary registry value.
class CConfigItem {
  public:
    virtual ~CConfigItem() = default;

    virtual std::string sectionName() const { return SETTINGS_SECTION; }
    virtual std::string valueName() const = 0;
    // Takes the stored value when isValid() accepts it, else the defaults; the
    // modified flag ends cleared. True when the stored value was taken.
    virtual bool load(const SettingsRoot& root);
    // Writes the data; clears the modified flag on success.
    virtual bool save(const SettingsRoot& root);
    // save() when modified, else success without writing.
    virtual bool saveIfModified(const SettingsRoot& root);
    // Base: any data that is present.
    virtual bool isValid() const { return !data_.empty(); }
    // The record's full length with its defaults; sets the modified flag.
    virtual void setDefaults() = 0;

    const std::uint8_t* data() const { return data_.data(); }
    std::int32_t length() const { return static_cast<std::int32_t>(data_.size()); }
    std::span<const std::uint8_t> bytes() const { return data_; }
    bool modified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // A byte of the record (0 beyond its length); setting marks it modified when
    // the value changes.
    std::uint8_t byte(std::size_t index) const { return index < data_.size() ? data_[index] : 0; }
    void setByte(std::size_t index, std::uint8_t value);

  protected:
    std::vector<std::uint8_t> data_;
    bool modified_ = false;
};

class CConfigViews : public CConfigItem {
  public:
    static constexpr std::size_t LENGTH = 5;
    enum Byte : std::size_t {
        HistogramStyle = 0,     // 0 "&Line", 1 "Ba&rs"
        HistogramView = 1,      // 0 "&White", 1 "&Black"
        EngineOutputLines = 2,  // 0 "None", 1 "Best only", 2 "All"
        ShowThinkingOnPlayersTurn = 3,
        CurrentMove = 4,
    };
    std::string valueName() const override { return "Views"; }
    bool isValid() const override { return data_.size() == LENGTH; }
    void setDefaults() override;
};

class CConfigBrain : public CConfigItem {
  public:
    static constexpr std::size_t LENGTH = 8;
    enum Byte : std::size_t {
        AnalysisMode = 0,  // cleared by every load: a program never starts analysing
        UserBookPriority = 1,
        IgnoreFiftyMoves = 2,
        UseEndgameDatabases = 3,
        BookOptions = 4,  // bit 0: the program's own book manager chooses book moves
        PermanentBrain = 5,
        TranspositionTables = 6,
        UserBook = 7,
    };
    std::string valueName() const override { return "Brain"; }
    bool load(const SettingsRoot& root) override;
    bool isValid() const override { return data_.size() == LENGTH; }
    void setDefaults() override;
};

class CConfigGeneral : public CConfigItem {
  public:
    static constexpr std::size_t LENGTH = 32;
    static constexpr std::size_t OLD_LENGTH = 18;
    enum Byte : std::size_t {
        ShowAnnotations = 0,
        BoardOptions = 2,  // bit 0 highlight last move, bit 1 smart move, bit 2 teacher
        MouseWheel = 3,
        AutosaveLastGame = 4,
        ShortNotation = 5,
        Figurines = 6,
        ShowOpeningName = 7,
        Sound = 8,
        Speech = 9,
        AnimationSpeed = 10,  // 0 ... 100
        PieceLetters = 11,    // seven bytes, " NBRQK"
        InsertScoreDepth = 18,
        InsertMainline = 19,
        InsertTime = 20,
        ShowsAbsoluteScore = 21,
        ShowAbsoluteScore = 22,
    };
    static constexpr std::size_t PIECE_LETTER_COUNT = 7;

    std::string valueName() const override { return "General"; }
    // An 18-byte value of an older version keeps its bytes over the defaults.
    bool load(const SettingsRoot& root) override;
    bool isValid() const override { return data_.size() == LENGTH || data_.size() == OLD_LENGTH; }
    void setDefaults() override;

    std::string pieceLetters() const;
};

// The records in order; owns them.
class CConfig {
  public:
    CConfigItem& add(std::unique_ptr<CConfigItem> item);
    // The first record that is a T or derives from it; nullptr when there is none.
    template <class T>
    T* find() const {
        for (const auto& item : items_)
            if (auto* t = dynamic_cast<T*>(item.get())) return t;
        return nullptr;
    }
    // Every record's load in order; true only when all succeeded.
    bool loadAll(const SettingsRoot& root);
    // Every record's save, modified or not; true only when all succeeded.
    bool saveAll(const SettingsRoot& root);
    std::size_t size() const { return items_.size(); }

    // The three records of the main program.
    static CConfig standard();

  private:
    std::vector<std::unique_ptr<CConfigItem>> items_;
};

}  // namespace zw
