/*
 * Takes an address apart by looking runs of its words up in reference lists, and sorts the words
 * of a text into business groups with the same search. The Add methods fill the lists. A parse
 * splits the text into lstAddress, and a phrase that a scan accepts leaves that list, so the order
 * of the scans decides who gets a word. Parse results are left in public fields. The key word and
 * classification methods reuse lstAddress and iMaxWordCount, so they overwrite the words an
 * earlier parse left over.
 */
#include "expr/ucAddresParsing.h"

#include "expr/ucBusinessGroups.h"
#include "platform/vxError.h"

namespace vx {

QString TrimBlanksAndControls(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

// A quote opens a quoted part only at the start of a word; further in it is an ordinary character.
// Inside the part a doubled quote stands for one quote, and a missing closing quote lets the part
// run to the end of the text.
QStringList TAddressParsing::SplitWords(const QString &text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype k) { return text[k].unicode() <= u' '; };
    while (i < n) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            break;
        QString word;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += text[i++];
            }
        }
        // Characters that follow a closing quote directly join the same word: "New York"-City in
        // the text gives the one word New York-City.
        while (i < n && !blank(i))
            word += text[i++];
        words.append(word);
    }
    return words;
}

void TAddressParsing::AddCountry(const QString &v) { lstCountry.insert(key(v)); }
void TAddressParsing::AddState(const QString &v) { lstState.insert(key(v)); }

void TAddressParsing::AddLocality(const QString &locality, const QString &state, const QString &pcode)
{
    lstLocality.insert(key(locality));
    AddLocality_State(locality, state);
    AddLocality_PCode(locality, pcode);
}

void TAddressParsing::AddLocality_State(const QString &locality, const QString &state)
{
    lstLocality_State.insert(pair(locality, state));
}

// An empty post code is stored as well, for Perth as the pair "perth_". The locality scan of an
// address without a post code looks for exactly that pair.
void TAddressParsing::AddLocality_PCode(const QString &locality, const QString &pcode)
{
    lstLocality_PCode.insert(pair(locality, pcode));
    lstPostCode.insert(key(pcode.trimmed()));
}

void TAddressParsing::AddStreet(const QString &street, const QString &locality)
{
    lstStreet.insert(key(street));
    AddLocality_Street(locality, street);
}

void TAddressParsing::AddLocality_Street(const QString &locality, const QString &street)
{
    lstLocality_Street.insert(pair(locality, street));
}

void TAddressParsing::ClearLists()
{
    for (QSet<QString> *s : {&lstCountry, &lstState, &lstLocality, &lstStreet, &lstPostCode, &lstLocality_State,
                             &lstLocality_PCode, &lstLocality_Street})
        s->clear();
    lstAddress.clear();
}

// The range is half open: the word at high is not part of the phrase. removeWords takes the same
// bounds, so a scan removes just the words it tested.
QString TAddressParsing::phrase(int low, int high) const
{
    return TrimBlanksAndControls(lstAddress.mid(low, high - low).join(u' '));
}

void TAddressParsing::removeWords(int low, int high)
{
    lstAddress.remove(low, high - low);
}

// With the words A B C and a phrase length of 2 the order is "A B", "A", "B C", "B", "C". When
// nothing is accepted, tried is left holding the last phrase tested, so it is no sign of a match;
// the returned text is.
QString TAddressParsing::scanForward(const TAccept &accept, QString *tried)
{
    const int n = int(lstAddress.size());
    if (iMaxWordCount <= 0)
        return {};
    for (int low = 0; low < n; ++low) {
        for (int len = std::min(iMaxWordCount, n - low); len >= 1; --len) {
            const QString p = phrase(low, low + len);
            if (tried)
                *tried = p;
            if (accept(p)) {
                removeWords(low, low + len);
                return p;
            }
        }
    }
    return {};
}

// With the words A B C and a phrase length of 2 the order is "B C", "C", "A B", "B", "A". This
// favours the end of the address.
QString TAddressParsing::scanBackward(const TAccept &accept, QString *tried)
{
    const int n = int(lstAddress.size());
    if (iMaxWordCount <= 0)
        return {};
    for (int high = n; high >= 1; --high) {
        for (int len = std::min(iMaxWordCount, high); len >= 1; --len) {
            const QString p = phrase(high - len, high);
            if (tried)
                *tried = p;
            if (accept(p)) {
                removeWords(high - len, high);
                return p;
            }
        }
    }
    return {};
}

QString TAddressParsing::ParseLocalityAddress(const QString &a, int n) { return parse(a, n, false); }
QString TAddressParsing::ParseStreetAddress(const QString &a, int n) { return parse(a, n, true); }

QString TAddressParsing::parse(const QString &address, int maxWords, bool street)
{
    iMaxWordCount = maxWords;
    // The flag is part of the result: an address with no words left must not keep the previous one's.
    sParsedFlag = QStringLiteral("0");
    // sParsedPCode is left out on purpose of this list: it is input from the caller and would be
    // lost here.
    for (QString *s : {&sParsedCountry, &sParsedState, &sParsedLocality, &sParsedStreet, &sAddressCountry,
                       &sAddressState, &sAddressLocality, &sAddressStreet, &UnParsedSection, &sInvalidState,
                       &sInvalidPCode, &sInvalidStreet})
        s->clear();
    // A street parse keeps the street number, because its caller stores it before the call.
    if (!street)
        sParsedStreetNo.clear();
    lstAddress = SplitWords(address);
    if (lstAddress.isEmpty())
        return QStringLiteral("0");

    auto in = [](const QSet<QString> &set) { return [&set](const QString &p) { return set.contains(key(p)); }; };
    // Country, state, post code and locality are taken from the end in this order. Each hit closes
    // the gap it leaves, so the next scan can join words that were apart before.
    sParsedCountry = scanBackward(in(lstCountry), &sAddressCountry);
    sParsedState = scanBackward(in(lstState), &sAddressState);
    // The list of post codes is searched only when the caller supplied none.
    if (sParsedPCode.isEmpty())
        sParsedPCode = scanBackward(in(lstPostCode), &sPostCode);
    // An address without a post code only finds localities listed without one.
    const QString pcode = sParsedPCode;
    // The locality must be listed together with this post code. A known locality with another code
    // is passed over and its words stay among the unparsed ones.
    sParsedLocality = scanBackward(
        [&](const QString &p) { return lstLocality.contains(key(p)) && lstLocality_PCode.contains(pair(p, pcode)); },
        &sAddressLocality);
    // The street is searched from the front, in what the other scans left.
    if (street)
        sParsedStreet = scanForward(in(lstStreet), &sAddressStreet);

    ValidateParsed(street);
    // Each word gets a blank in front, so a non-empty rest starts with one: " REAR UNIT".
    for (const QString &w : lstAddress)
        UnParsedSection += u' ' + w;
    return sParsedFlag;
}

// Checks the parts against the locality found. Without a locality there is nothing to check
// against, so the flag is "0" and the other parts stay as they were found.
void TAddressParsing::ValidateParsed(bool street)
{
    if (sParsedLocality.isEmpty()) {
        sParsedFlag = QStringLiteral("0");
        return;
    }
    sParsedFlag = QStringLiteral("1");
    // A state that does not belong to the locality moves to sInvalidState and its parsed field is
    // emptied, so a caller never sees it in both. A street is handled the same way below.
    if (!sParsedState.isEmpty() && !lstLocality_State.contains(pair(sParsedLocality, sParsedState))) {
        sInvalidState = sParsedState;
        sParsedState.clear();
        sParsedFlag = QStringLiteral("0");
    }
    if (!sParsedPCode.isEmpty() && !lstLocality_PCode.contains(pair(sParsedLocality, sParsedPCode))) {
        sInvalidPCode = sParsedPCode;
        sParsedFlag = QStringLiteral("0");
    }
    if (street) {
        if (!sParsedStreet.isEmpty() && !lstLocality_Street.contains(pair(sParsedLocality, sParsedStreet))) {
            sInvalidStreet = sParsedStreet;
            sParsedStreet.clear();
            sParsedFlag = QStringLiteral("0");
        }
    } else {
        sParsedStreet.clear();
        sInvalidStreet.clear();
    }
}

// Works on lstAddress and iMaxWordCount as the caller left them. On success sKeyWord holds the
// removed phrase; after a failure it holds the last phrase tried, so callers must look at the
// result first.
bool TAddressParsing::GetKeyWords(const QString &group)
{
    if (!fGroups || !fGroups->Exists(group))
        throw EVxError(QStringLiteral("Invalid business group: ") + group + QStringLiteral("\r\n"));
    const QString found = scanForward([&](const QString &p) { return fGroups->HasItem(group, p); }, &sKeyWord);
    return !found.isNull();
}

QString TAddressParsing::BuildKeyWords(const QString &value, const QString &group, int maxWords)
{
    lstKeyWords.clear();
    if (!fGroups || !fGroups->Exists(group))
        throw EVxError(QStringLiteral("Build KeyWords,Invalid group name: ") + group + QStringLiteral("\r\n"));
    iMaxWordCount = maxWords;
    lstAddress = SplitWords(value);
    // Each hit removes at least one word, so the loop ends. The search restarts at the first word,
    // since a removal can bring words together that now form a phrase.
    while (GetKeyWords(group))
        lstKeyWords.append(sKeyWord);
    return {};
}

// The items of the group are read as names of further groups, whose items are then searched for in
// the text. If PET holds KIND and KIND holds CAT, "big cat" gives ¦KIND=cat¦, U+0008 and
// ¦Unclassified=big¦.
QString TAddressParsing::BuildClassification(const QString &value, const QString &group, int maxWords)
{
    QString result;
    if (!fGroups || !fGroups->Exists(group))
        throw EVxError(QStringLiteral("Build Classification,Invalid group name: ") + group + QStringLiteral("\r\n"));
    iMaxWordCount = maxWords;
    lstAddress = SplitWords(value);
    bool first = true;
    auto append = [&](const QString &name, const QString &phrase) {
        if (!result.isEmpty())
            result += QChar(0x0008);
        result += QChar(0x00A6) + name + u'=' + phrase + QChar(0x00A6);
        first = false;
    };
    const QStringList items = *fGroups->Items(group);
    for (const QString &item : items) {
        bool removed = true;
        while (removed && !lstAddress.isEmpty()) {
            removed = false;
            // The group's own items are tried until the first entry is written, so they contribute
            // one phrase at most, and it comes first.
            if (first && GetKeyWords(group)) {
                append(group, sKeyWord);
                removed = true;
            }
            // An item that names no group is skipped here. It can still match as a phrase of the
            // group itself.
            if (fGroups->Exists(item) && GetKeyWords(item)) {
                append(item, sKeyWord);
                removed = true;
            }
        }
    }
    if (!lstAddress.isEmpty()) {
        QString rest = lstAddress.join(u' ');
        // The leftover phrase is cut to 255 characters; the name and the marks around it come on
        // top.
        rest.truncate(255);
        append(QStringLiteral("Unclassified"), rest);
    }
    return result;
}

} // namespace vx
