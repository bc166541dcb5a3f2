#pragma once
// The engine parameters window's logic: the four SYS_ENG_CFG settings it offers, read on show
// (the two file settings inserted with their defaults where missing) and written on OK, each
// write with its action-log row.
#include <QString>
#include <QStringList>

namespace vx::client {

class Tdm_main;

// The entries the window's lists show; -1 for none.
struct TEngineChoice {
    QString logStatus;     // "ON" or "OFF"
    int phraseIndex = -1;  // into PhraseLengthItems()
    int refreshIndex = -1; // into RefreshItems()
    int flushIndex = -1;   // into FlushItems()
};

class TEngineConfig {
public:
    explicit TEngineConfig(Tdm_main &dm);

    static QStringList LogItems();
    static QStringList PhraseLengthItems();
    static QStringList RefreshItems();
    static QStringList FlushItems();

    // Reads the four settings; the lists' entries for them.
    TEngineChoice FormShow();
    // Writes what OK writes: the logging switch and the phrase length when changed, both file
    // settings whenever chosen. False when a write failed: what was written before stays.
    bool Save(const TEngineChoice &choice);

    // The values read on show.
    QString sLogStatus, sMaxLength, sFileRefreshCount, sFileFlushCount;

private:
    QString read(const QString &name, bool &found);
    void write(const QString &name, const QString &value, const QString &action);

    Tdm_main &dm_;
};

} // namespace vx::client
