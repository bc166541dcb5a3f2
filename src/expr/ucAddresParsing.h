#pragma once
// TAddressParsing finds the country, state, post code, locality and street of a free-text
// address by looking phrases of its words up in reference lists, checks that the parts belong
// together and keeps what is left over. The same phrase search classifies a text by business
// groups. Reference lists are hash sets of case-folded texts (membership is all they answer).
//
// A phrase is a run of consecutive words (at most the phrase length) joined by single spaces.
// Forward scans try, for each start word in order, the longest phrase first; backward scans try,
// for each end word from the last, the longest phrase first. The first accepted phrase is
// removed from the words.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace vx {

class TBusinessGroups;

// The text without blanks and control characters (codes up to U+0020) at either end.
QString TrimBlanksAndControls(const QString &text);

class TAddressParsing {
public:
    void SetGroups(const TBusinessGroups *groups) { fGroups = groups; }

    void AddCountry(const QString &pi_sValue);
    void AddState(const QString &pi_sValue);
    void AddLocality(const QString &pi_sLocality, const QString &pi_sState, const QString &pi_sPCode);
    void AddLocality_State(const QString &pi_sLocality, const QString &pi_sSate);
    void AddLocality_PCode(const QString &pi_sLocality, const QString &pi_sPCode);
    void AddStreet(const QString &pi_sStreet, const QString &pi_sLocality);
    void AddLocality_Street(const QString &pi_sLocality, const QString &pi_sStreet);
    void ClearLists();

    // "1" when a locality was found and every part found belongs to it, otherwise "0". The post
    // code (sParsedPCode) is the caller's: set it before parsing.
    QString ParseLocalityAddress(const QString &pi_sAddress, int pi_iMaxWordCount);
    QString ParseStreetAddress(const QString &pi_sAddress, int pi_iMaxWordCount);

    // Fills lstKeyWords with the phrases of the value that are items of the group; returns "".
    // Unknown groups raise EVxError ("Build KeyWords,Invalid group name: ").
    QString BuildKeyWords(const QString &pi_sValue, const QString &pi_sBusGroup, int pi_iMaxWordCount);
    QString BuildClassification(const QString &pi_sValue, const QString &pi_sBusGroup, int pi_iMaxWordCount);
    // Finds and removes one phrase of the current words that is an item of the group.
    bool GetKeyWords(const QString &pi_sBusGroup);

    // Words of a text split at blanks; a part in double quotes stays one word without them.
    static QStringList SplitWords(const QString &text);

    QStringList lstAddress;
    QStringList lstKeyWords;
    int iMaxWordCount = 5;

    QString sParsedCountry, sParsedState, sParsedPCode, sParsedLocality, sParsedStreet, sParsedStreetNo;
    QString sParsedFlag = QStringLiteral("0");
    QString sInvalidState, sInvalidPCode, sInvalidStreet, UnParsedSection, sKeyWord;
    QString sAddressCountry, sAddressState, sAddressLocality, sAddressStreet, sPostCode;

private:
    using TAccept = std::function<bool(const QString &)>;
    // The accepted phrase (removed from lstAddress), or a null text. tried sees every phrase.
    QString scanForward(const TAccept &accept, QString *tried = nullptr);
    QString scanBackward(const TAccept &accept, QString *tried = nullptr);
    QString phrase(int low, int high) const;
    void removeWords(int low, int high);
    QString parse(const QString &address, int maxWords, bool street);
    void ValidateParsed(bool street);
    static QString key(const QString &text) { return text.toCaseFolded(); }
    static QString pair(const QString &a, const QString &b) { return key(a.trimmed() + u'_' + b.trimmed()); }

    const TBusinessGroups *fGroups = nullptr;
    QSet<QString> lstCountry, lstState, lstLocality, lstStreet, lstPostCode;
    QSet<QString> lstLocality_State, lstLocality_PCode, lstLocality_Street;
};

} // namespace vx
