/*
 * Interprets a script in place: a first pass checks the braces and lists the procedures, then a
 * character walk hands the text gathered between keywords and braces to the expression engine.
 * Positions are 1-based, and control flow works by moving pos_ and stmtStart_, so a loop body is
 * simply walked again. A stack entry keeps in iBrkLvl the depth outside its block. Its iToken is 0
 * for the base, IF, ELSE or a finished WHILE, above 0 for a running WHILE and -1 for EXEC; iPos 0
 * means the block is skipped.
 */
#include "expr/ucUniCodeScripter.h"

#include "expr/ucUniCodeExpression.h"

#include <mutex>

namespace vx {

namespace {

std::mutex beepMutex;
// The function-local static is built on first use, so setting a handler during static
// initialisation elsewhere does not depend on the order of files. Callers hold beepMutex while
// they use the returned reference.
std::function<void()> &beepHandler()
{
    static std::function<void()> handler;
    return handler;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'.';
}

QString dq() { return QStringLiteral("\""); }

} // namespace

void TScripter::SetBeepHandler(std::function<void()> handler)
{
    std::lock_guard lock(beepMutex);
    beepHandler() = std::move(handler);
}

// The engine is kept as a plain pointer and not owned, so it must outlive each Run.
TScripter::TScripter(TExpression *pi_OExpression) : OExpression(pi_OExpression) {}

// Only the first failure since the last reset sets the text and position; Run clears fErr for the
// next script. For example, code 1004 with "Syntax error from: 12" gives "[SCR-1004] Syntax error
// from: 12" and a line feed.
void TScripter::fail(int code, const QString &text, int position)
{
    if (!fErr) {
        fErr = true;
        fErrText = QStringLiteral("[SCR-") + QString::number(code) + QStringLiteral("] ") + text + u'\n';
        fErrPos = position;
    }
    throw EScriptError(code, fErrText);
}

bool TScripter::wordStart(int pos) const
{
    return pos <= 1 || !isNameChar(ch(pos - 1));
}

bool TScripter::matchWord(int pos, QLatin1StringView word) const
{
    if (pos + int(word.size()) - 1 > len_)
        return false;
    return QStringView(fScripts).mid(pos - 1, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

bool TScripter::keywordFollowed(int pos, QLatin1StringView word, const char *follow, bool endAllowed) const
{
    if (!matchWord(pos, word))
        return false;
    const int next = pos + int(word.size());
    if (next > len_)
        return endAllowed;
    const QChar c = ch(next);
    if (isBlank(c))
        return true;
    // The range test comes before the cast to char, which could otherwise turn U+013B into ";"
    // (0x3B). The zero test is there because strchr also finds the terminating null of its list.
    return c.unicode() < 128 && c.unicode() != 0 && std::strchr(follow, char(c.unicode())) != nullptr;
}

// Growing the vector can move the entries, so a reference into fKeyWordRec must be taken after the
// push, as the WHILE branch does. A push also overwrites whatever a closed block left in that slot
// for ELSE.
void TScripter::push(const TKeyWordRec &rec)
{
    ++fIndex;
    if (fIndex >= int(fKeyWordRec.size()))
        fKeyWordRec.resize(fKeyWordRec.size() + 20);
    fKeyWordRec[fIndex] = rec;
}

int TScripter::topmost(bool (*test)(const TKeyWordRec &)) const
{
    for (int k = fIndex; k >= 0; --k)
        if (test(fKeyWordRec[k]))
            return k;
    return -1;
}

void TScripter::Run()
{
    if (!OExpression)
        fail(1007, QStringLiteral("Expression engine is not initialised: "), 0);
    fErr = false;
    fErrText.clear();
    fErrPos = 0;
    bStringVar = false;
    len_ = int(fScripts.size());
    // Runs before any statement reaches the engine, so unbalanced braces or a malformed procedure
    // heading stop the script before it has changed a variable. It needs len_, and it fills fFunc
    // for EXEC and inComment_ for ELSE.
    CollectProcedures();

    fKeyWordRec.assign(20, TKeyWordRec{});
    fIndex = 0;
    // The base entry has level 0 and iPos 1, so top-level text runs. closingBrace does not pop it.
    fKeyWordRec[0] = TKeyWordRec{0, 1, 0, 0};
    pos_ = 0;
    stmtStart_ = 1;
    depth_ = 0;
    comment_ = false;
    bStringVar = false;
    ended_ = false;

    // pos_ is raised before each character is examined, so every jump sets it to one less than its
    // target.
    while (!ended_ && ++pos_ <= len_) {
        const QChar c = ch(pos_);
        // A ";" does not run anything: it stays in the pending text, and several statements can
        // reach the engine together at the next keyword or closing brace.
        if (isBlank(c) || c == u';')
            continue;
        // Comments open only outside quoted text; text gathered before one stays pending.
        if (!comment_ && !bStringVar && c == u'/' && ch(pos_ + 1) == u'*' && pos_ + 1 < len_) {
            comment_ = true;
            ++pos_;
            continue;
        }
        if (comment_) {
            if (c == u'/' && ch(pos_ - 1) == u'*')
                comment_ = false;
            continue;
        }
        if (c == u'"')
            bStringVar = !bStringVar;
        if (!bStringVar && c == u'{') {
            // The brace itself stays in the pending text; ExecPending strips it from the front.
            ++depth_;
            continue;
        }
        if (!bStringVar && c == u'}') {
            closingBrace(pos_);
            continue;
        }
        // In a skipped block braces and quotes are still tracked above, but no keyword is
        // dispatched. A nested IF therefore pushes no entry, and its braces only raise and lower
        // depth_ until the skipped block's own brace is reached. Moving stmtStart_ along keeps the
        // skipped text from running later.
        if (fKeyWordRec[fIndex].iPos == 0) {
            stmtStart_ = pos_ + 1;
            continue;
        }
        if (!bStringVar && wordStart(pos_))
            DispatchKeyword(pos_);
    }
}

// Walks the whole text, including what follows END., so procedures defined there are found too.
// Braces in quotes or comments are not counted, and a closing brace without an opening one fails
// at once instead of at the end.
void TScripter::CollectProcedures()
{
    fFunc.clear();
    inComment_.assign(size_t(len_) + 2, false);
    int count = 0;
    bool comment = false;
    bool quoted = false;
    for (int i = 1; i <= len_; ++i) {
        const QChar c = ch(i);
        if (comment) {
            inComment_[size_t(i)] = true;
            if (c == u'/' && ch(i - 1) == u'*')
                comment = false;
            continue;
        }
        if (c.unicode() < 14 || c == u';')
            continue;
        if (!quoted && c == u'/' && ch(i + 1) == u'*' && i + 1 < len_) {
            comment = true;
            inComment_[size_t(i)] = inComment_[size_t(i) + 1] = true;
            ++i;
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == u'{')
            ++count;
        else if (c == u'}' && --count < 0)
            fail(1000, QStringLiteral("Invalid syntax: count of angle brackets from: ") + QString::number(i), i);
        if (wordStart(i) && matchWord(i, KW_PROCEDURE)) {
            int j = i + int(KW_PROCEDURE.size());
            while (j <= len_ && isBlank(ch(j)))
                ++j;
            // Past the end ch gives a null character, which is no letter, so a heading cut off by
            // the end of the script fails here.
            const QChar first = ch(j);
            const bool asciiLetter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
            if (!asciiLetter && first != u'_')
                fail(1002,
                     QStringLiteral("Invalid first character in procedure name (") + QString(first) +
                         QStringLiteral(") from: ") + QString::number(j),
                     j);
            const int nameStart = j;
            while (j <= len_ && (ch(j).isLetterOrNumber() || ch(j) == u'_') && ch(j).unicode() < 128)
                ++j;
            const QString name = fScripts.mid(nameStart - 1, j - nameStart).toUpper();
            while (j <= len_ && isBlank(ch(j)))
                ++j;
            if (ch(j) != u'{')
                fail(1001, QStringLiteral("Invalid procedure definitions: ") + QString::number(len_), len_);
            // The first definition of a name wins; later ones are checked for form but not listed.
            bool known = false;
            for (const QString &entry : std::as_const(fFunc))
                if (entry.section(u'=', 0, 0) == name)
                    known = true;
            // The stored number is one less than the brace's position, and EXEC adds the one back:
            // a brace at 20 is listed as NAME=19.
            if (!known)
                fFunc.append(name + u'=' + QString::number(j - 1));
            i = nameStart - 1;  // the name and its brace are walked (and counted) as usual
        }
    }
    if (count != 0)
        fail(1003, QStringLiteral("Invalid syntax: count of angle brackets, from: ") + QString::number(len_), len_);
}

QString TScripter::stripComments(const QString &text)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quoted && c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 1;
            out += u' ';
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        out += c;
    }
    return out;
}

// Runs the characters from stmtStart_ up to but not including pos; with 5 and 9 these are
// characters 5 to 8. It does not move stmtStart_, so each caller must do that or the same text
// would run twice.
void TScripter::ExecPending(int pos)
{
    if (pos <= stmtStart_)
        return;
    QString text = stripComments(fScripts.mid(stmtStart_ - 1, pos - stmtStart_)).trimmed();
    qsizetype k = 0;
    // The text may begin with the "{" of the block just entered or with the ";" left after a
    // keyword or an EXEC name; neither belongs to the statement.
    while (k < text.size() && (text[k] == u' ' || text[k] == u';' || text[k] == u'{'))
        ++k;
    text = text.mid(k);
    if (!text.isEmpty())
        ExecStatement(text, stmtStart_);
}

// Returns the engine's result, which the callers compare as text. An engine error is raised again
// as script error 1010, positioned at start, which is where the pending text begins and not the
// exact place of the fault.
QString TScripter::ExecStatement(const QString &statement, int start)
{
    const QString text = statement.trimmed();
    if (text.isEmpty())
        return {};
    try {
        return OExpression->ExecExpression(text, bisNull);
    } catch (const EVxError &e) {
        // The statement's last line helps to find it in a long script.
        const qsizetype brk = std::max(text.lastIndexOf(u'\r'), text.lastIndexOf(u'\n'));
        QString last = brk >= 2 ? text.mid(brk + 1) : text;
        qsizetype b = 0;
        while (b < last.size() && isBlank(last[b]))
            ++b;
        fail(1010, e.message() + last.mid(b), start);
    }
}

// Finds the THEN or DO that ends a condition, skipping comments and both single- and double-quoted
// text. A ";" or brace met first means the keyword is missing, so the search cannot run on into a
// later statement. In "IF (A=1)THEN {" with start 4, THEN is found at 9 and after is 13.
TScripter::TFound TScripter::FindKeyword(int start, QLatin1StringView keyword)
{
    bool single = false, dbl = false, comment = false;
    const int klen = int(keyword.size());
    for (int i = start; i <= len_ - klen + 1; ++i) {
        const QChar c = ch(i);
        if (c.unicode() < 14)
            continue;
        if (comment) {
            if (c == u'/' && ch(i - 1) == u'*')
                comment = false;
            continue;
        }
        if (!single && !dbl && c == u'/' && ch(i + 1) == u'*' && i + 1 < len_) {
            comment = true;
            ++i;
            continue;
        }
        if (c == u'"' && !single) {
            dbl = !dbl;
            continue;
        }
        if (c == u'\'' && !dbl) {
            single = !single;
            continue;
        }
        if (single || dbl)
            continue;
        if (c == u';' || c == u'{' || c == u'}')
            fail(1004, QStringLiteral("Syntax error from: ") + QString::number(i), i);
        const QChar prev = ch(i - 1);
        // The keyword may follow ")" directly but needs a blank behind it, so "THEN{" is not
        // matched and ends in error 1004 at the brace.
        if ((isBlank(prev) || prev == u')') && matchWord(i, keyword) && i + klen <= len_ && isBlank(ch(i + klen))) {
            const int after = i + klen;
            const int j = skipBlanksAndComments(after);
            if (ch(j) != u'{')
                fail(1005,
                     QStringLiteral("Incorrect syntax:") + QString(keyword) + QStringLiteral(" missing ") + dq() +
                         u'{' + dq() + QStringLiteral(" form: ") + QString::number(j),
                     j);
            return {i, after};
        }
    }
    fail(1006,
         QStringLiteral("Incorrect syntax: missing ") + dq() + QString(keyword) + dq() +
             QStringLiteral(" key word from: ") + QString::number(start),
         start);
}

QString TScripter::conditionOf(int condStart, QLatin1StringView keyword)
{
    return conditionText(condStart, FindKeyword(condStart, keyword));
}

QString TScripter::conditionText(int condStart, const TFound &found) const
{
    return stripComments(fScripts.mid(condStart - 1, found.keyPos - condStart)).trimmed();
}

int TScripter::skipBlanksAndComments(int pos) const
{
    while (pos <= len_) {
        if (isBlank(ch(pos))) {
            ++pos;
        } else if (ch(pos) == u'/' && ch(pos + 1) == u'*' && pos + 1 < len_) {
            // As in the walk, the "*" of "/*" may also begin the "*/".
            const qsizetype end = fScripts.indexOf(QLatin1String("*/"), pos);
            if (end < 0)
                return len_ + 1;
            // end is 0-based and points at the "*", so the slash is at 1-based end + 2 and the
            // text goes on at end + 3.
            pos = int(end) + 3;
        } else {
            break;
        }
    }
    return pos;
}

int TScripter::skipBlanksAndCommentsBack(int pos) const
{
    // Comments do not nest, so where one began is known only from a walk from the start: the
    // pre-pass's marks, not a search back for "/*".
    while (pos >= 2 && (isBlank(ch(pos)) || inComment_[size_t(pos)]))
        --pos;
    return pos;
}

void TScripter::closingBrace(int pos)
{
    TKeyWordRec &e = fKeyWordRec[fIndex];
    // The pending text runs while its block is still the top entry; a skipped block has nothing to
    // run.
    if (e.iPos != 0)
        ExecPending(pos);
    stmtStart_ = pos + 1;
    if (--depth_ < 0)
        fail(1008, QStringLiteral("Incorrect syntax ?} from: ") + QString::number(pos), pos);
    // An entry's own brace brings depth_ back to the level it was pushed at. For an IF at depth 1
    // the block opens to 2, an inner pair goes to 3 and back to 2, and only the return to 1 closes
    // the IF.
    if (e.iBrkLvl != depth_)
        return;  // an inner block
    if (e.iToken == 0) {
        if (fIndex > 0)
            --fIndex;  // the entry stays in its slot for an ELSE that follows
    } else if (e.iToken > 0) {
        // A running WHILE: test the condition again. The walk then passes the condition and DO
        // once more (executing or skipping), and the block's "{" raises the depth again.
        stmtStart_ = e.iToken;
        const int condStart = e.iPos;
        const QString result = ExecStatement(conditionOf(condStart, QLatin1StringView("DO")), condStart);
        // Only "0" ends the loop. The entry then becomes a skipped block: the walk passes the body
        // once more without running it, and the closing brace pops it through the iToken 0 branch.
        if (result == QLatin1String("0")) {
            e.iPos = 0;
            e.iToken = 0;
        } else if (++e.iWhileCnt > kMaxWhileCount) {
            fail(1009,
                 QStringLiteral("Overflow WHILE count limit (set max. ") + QString::number(kMaxWhileCount) +
                     QStringLiteral("): "),
                 condStart);
        }
        pos_ = condStart - 1;
    } else {
        // The end of a procedure: back to the character after the name of its EXEC.
        const int back = e.iPos;
        // depth_ already equals the caller's level here, so only the position has to be restored.
        // Starting the pending text at back keeps the text before the EXEC from running again.
        --fIndex;
        pos_ = back - 1;
        stmtStart_ = back;
    }
}

// Each accepted keyword first runs the text before it, then sets pos_ and stmtStart_ for the walk
// to resume. On false nothing has changed, and the character stays part of the statement text.
bool TScripter::DispatchKeyword(int p)
{
    const char16_t c = ch(p).toUpper().unicode();
    // Resumes right behind a keyword: for BEEP at 10, pos_ becomes 13 and stmtStart_ 14.
    auto after = [&](int length) {
        pos_ = p + length - 1;
        stmtStart_ = p + length;
    };
    switch (c) {
    case u'B':
        if (keywordFollowed(p, KW_BEEP, ";{}", false)) {
            ExecPending(p);
            {
                // The lock is held during the call, so a handler must not call SetBeepHandler,
                // which would wait for the same mutex.
                std::lock_guard lock(beepMutex);
                if (beepHandler())
                    beepHandler()();
            }
            after(4);
            return true;
        }
        if (keywordFollowed(p, KW_BREAK, ";{}", false)) {
            ExecPending(p);
            // The innermost running WHILE is taken even if it lies below open EXEC entries, so a
            // BREAK in a procedure can end its caller's loop; all entries above the loop are
            // dropped. With no loop open the word is just passed over.
            const int k = topmost([](const TKeyWordRec &r) { return r.iToken > 0; });
            if (k < 0) {
                after(5);
                return true;
            }
            fIndex = k;
            TKeyWordRec &w = fKeyWordRec[k];
            const int condStart = w.iPos;
            stmtStart_ = w.iToken;
            w.iToken = 0;
            w.iPos = 0;
            // The jump returns to the condition, outside the loop's braces, so depth_ must go back
            // to that level. The body is then walked as skipped, which finds its closing brace
            // without a separate search.
            depth_ = w.iBrkLvl;
            pos_ = condStart - 1;
            return true;
        }
        return false;
    case u'C':
        if (keywordFollowed(p, KW_CONTINUE, ";{}", false)) {
            ExecPending(p);
            const int k = topmost([](const TKeyWordRec &r) { return r.iToken > 0; });
            if (k < 0) {
                after(8);
                return true;
            }
            fIndex = k;
            TKeyWordRec &w = fKeyWordRec[k];
            const int condStart = w.iPos;
            // A re-test by CONTINUE does not count towards the WHILE limit.
            const QString result = ExecStatement(conditionOf(condStart, QLatin1StringView("DO")), condStart);
            depth_ = w.iBrkLvl;
            stmtStart_ = w.iToken;
            pos_ = condStart - 1;
            if (result == QLatin1String("0")) {
                w.iToken = 0;
                w.iPos = 0;
            }
            return true;
        }
        return false;
    case u'E':
        if (keywordFollowed(p, KW_ELSE, "{", false)) {
            ExecPending(p);
            // A comment may stand between the closing brace and ELSE, and between ELSE and its "{".
            if (ch(skipBlanksAndCommentsBack(p - 1)) != u'}')
                fail(1012,
                     QStringLiteral("Incorrect syntax:  missing ") + dq() + u'}' + dq() +
                         QStringLiteral(" before ELSE from: ") + QString::number(p),
                     p);
            const int f = skipBlanksAndComments(p + 4);
            if (ch(f) != u'{')
                fail(1013,
                     QStringLiteral("Incorrect syntax: missing ") + dq() + u'{' + dq() +
                         QStringLiteral(" after ELSE from: ") + QString::number(f),
                     f);
            // The IF's closing brace has popped its entry but left it in the slot just above
            // fIndex. The checks below reject a slot last used by a procedure call or left at
            // another depth.
            const int slot = fIndex + 1;
            const QString msg = QStringLiteral("Incorrect syntax ?ELSE from: ") + QString::number(p + 4);
            if (slot >= int(fKeyWordRec.size()))
                fail(1014, msg, p + 4);
            TKeyWordRec &e = fKeyWordRec[slot];
            if (e.iToken != 0 || (e.iPos != 0 && e.iPos != 1) || e.iBrkLvl != depth_)
                fail(1015, msg, p + 4);
            fIndex = slot;
            // Turns the IF's outcome round: 1, a branch that ran, becomes 0 and skips the ELSE
            // block, and 0 becomes 1.
            e.iPos = e.iPos == 0 ? 1 : 0;
            after(4);
            return true;
        }
        if (matchWord(p, KW_EXEC)) {
            ExecPending(p);
            int i = p + int(KW_EXEC.size());
            while (i <= len_ && isBlank(ch(i)))
                ++i;
            const int nameStart = i;
            while (i <= len_ && (ch(i).isLetterOrNumber() || ch(i) == u'_') && ch(i).unicode() < 128)
                ++i;
            const QString name = fScripts.mid(nameStart - 1, i - nameStart).toUpper();
            int brace = -1;
            for (const QString &entry : std::as_const(fFunc))
                if (entry.section(u'=', 0, 0) == name)
                    brace = entry.section(u'=', 1).toInt() + 1;
            if (name.isEmpty() || brace < 0 || !(name[0].isLetter() || name[0] == u'_'))
                fail(1016, QStringLiteral("Invalid EXEC procedure name from: ") + QString::number(i), i);
            // Counts the calls still open over the whole stack; IF and WHILE entries in between do
            // not use up the limit.
            int open = 0;
            for (int k = 0; k <= fIndex; ++k)
                if (fKeyWordRec[k].iToken == -1)
                    ++open;
            if (open >= kMaxExecDepth)
                fail(1018,
                     QStringLiteral("Overflow EXEC depth limit (set max. ") + QString::number(kMaxExecDepth) +
                         QStringLiteral(") from: ") + QString::number(i),
                     i);
            // iPos is the position right after the name, where the walk resumes on return. The
            // level is the caller's depth, so the body's braces balance against it wherever the
            // procedure stands in the text.
            push(TKeyWordRec{depth_, i, -1, 0});
            pos_ = brace - 1;
            stmtStart_ = brace + 1;
            return true;
        }
        if (keywordFollowed(p, KW_EXIT, ";{}", false)) {
            ExecPending(p);
            const int k = topmost([](const TKeyWordRec &r) { return r.iToken == -1; });
            if (k < 0) {
                ended_ = true;
                return true;
            }
            // Leaves the innermost procedure from any nesting by dropping its entry and all above
            // it. Outside a procedure EXIT ends the script.
            const TKeyWordRec e = fKeyWordRec[k];
            fIndex = k - 1;
            depth_ = e.iBrkLvl;
            pos_ = e.iPos - 1;
            stmtStart_ = e.iPos;
            return true;
        }
        if (keywordFollowed(p, KW_END_DOT, ";", true)) {
            // Unlike EXIT, this ends the whole run even from inside a procedure, and it may be the
            // last thing in the script.
            ExecPending(p);
            ended_ = true;
            return true;
        }
        return false;
    case u'I':
        if (matchWord(p, QLatin1StringView("IF "))) {
            ExecPending(p);
            const int condStart = p + 3;
            const TFound f = FindKeyword(condStart, QLatin1StringView("THEN"));
            const QString cond = conditionText(condStart, f);
            if (cond.isEmpty())
                fail(1011, QStringLiteral("Incorrect syntax IF ... THEN from: ") + QString::number(f.after), f.after);
            const QString result = ExecStatement(cond, condStart);
            // Only "1" runs the block; any other result skips it, whereas a WHILE runs on anything
            // but "0".
            push(TKeyWordRec{depth_, result == QLatin1String("1") ? 1 : 0, 0, 0});
            pos_ = f.after - 1;
            stmtStart_ = f.after;
            return true;
        }
        return false;
    case u'W':
        if (matchWord(p, KW_WHILE)) {
            ExecPending(p);
            const int condStart = p + int(KW_WHILE.size());
            push(TKeyWordRec{depth_, condStart, 0, 0});
            const TFound f = FindKeyword(condStart, QLatin1StringView("DO"));
            const QString cond = conditionText(condStart, f);
            if (cond.isEmpty())
                fail(1017, QStringLiteral("Incorrect syntax WHILE ?... DO from: ") + QString::number(f.after),
                     f.after);
            // Until iToken is set the entry does not count as a running loop. If the first test
            // gives "0" it is cleared again, and the body is skipped once.
            TKeyWordRec &w = fKeyWordRec[fIndex];
            w.iToken = f.after;
            w.iWhileCnt = 0;
            const QString result = ExecStatement(cond, condStart);
            if (result == QLatin1String("0")) {
                w.iPos = 0;
                w.iToken = 0;
            }
            pos_ = f.after - 1;
            stmtStart_ = f.after;
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace vx
