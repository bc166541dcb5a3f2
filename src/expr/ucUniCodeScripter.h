#pragma once
// TScripter runs the scripts of a processing sequence (before the first record, after each
// record, after the last) and of the script editor. It interprets the control structures itself
// (blocks, IF/ELSE, WHILE with BREAK and CONTINUE, procedures with EXEC and EXIT, comments, END.)
// and hands every statement text between them to the bound rule engine, so scripts read and
// change the same variables as the job's rules.
//
// There is no syntax tree: the walk goes through the text character by character with a small
// stack of block entries (TKeyWordRec) and decides at each character whether it opens or closes
// a block, starts a keyword or belongs to the current statement text. Keywords are recognised
// only outside quoted texts and comments and at the start of a word (the character before is not
// a letter, digit, "_", "@" or "."), so names and texts that contain them are left alone while
// "}ELSE{", ";END." and ")THEN" still read as keywords.
//
// Errors raise EScriptError "[SCR-code] text" LF and leave ErrorPos set.
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx {

class TExpression;

class EScriptError : public EVxError {
public:
    EScriptError(int code, const QString &message) : EVxError(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

class TScripter {
public:
    // Re-tests of one WHILE's condition at its closing brace (a constant, not a setting).
    static constexpr int kMaxWhileCount = 65000;
    // Procedure calls open at once; a procedure that calls itself without end stops here.
    static constexpr int kMaxExecDepth = 10000;

    explicit TScripter(TExpression *pi_OExpression);

    QString Scripts() const { return fScripts; }
    void SetScripts(const QString &text) { fScripts = text; }
    void Run();
    int ErrorPos() const { return fErrPos; }
    const QString &ErrorText() const { return fErrText; }
    // The procedure list of the last run: NAME=position before its "{".
    const QStringList &Procedures() const { return fFunc; }

    // BEEP: the platform's default sound; a daemon has none, so the default does nothing.
    static void SetBeepHandler(std::function<void()> handler);

private:
    struct TFound {
        int keyPos;   // the keyword's first letter
        int after;    // the position right after it
    };
    [[noreturn]] void fail(int code, const QString &text, int position);
    QChar ch(int pos) const { return pos >= 1 && pos <= len_ ? fScripts[pos - 1] : QChar(); }
    static bool isBlank(QChar c) { return c.unicode() < 14 || c == u' '; }
    bool wordStart(int pos) const;
    bool matchWord(int pos, QLatin1StringView word) const;
    // The keyword (without a trailing blank) at pos followed by one of the allowed characters.
    bool keywordFollowed(int pos, QLatin1StringView word, const char *follow, bool endAllowed) const;

    void CollectProcedures();
    void ExecPending(int pos);
    QString ExecStatement(const QString &text, int start);
    TFound FindKeyword(int start, QLatin1StringView keyword);
    QString conditionOf(int condStart, QLatin1StringView keyword);
    // The condition text between its start and its THEN or DO, comments removed.
    QString conditionText(int condStart, const TFound &found) const;
    // The first position at or after pos (backward: at or before pos, not before 2) that is neither
    // blank nor inside a comment.
    int skipBlanksAndComments(int pos) const;
    int skipBlanksAndCommentsBack(int pos) const;
    // Handles the character at pos as the start of a keyword; false when it starts none.
    bool DispatchKeyword(int pos);
    void closingBrace(int pos);
    void push(const TKeyWordRec &rec);
    int topmost(bool (*test)(const TKeyWordRec &)) const;
    static QString stripComments(const QString &text);

    TExpression *OExpression;
    QString fScripts;
    bool fErr = false;
    QString fErrText;
    int fErrPos = 0;
    QStringList fFunc;
    std::vector<TKeyWordRec> fKeyWordRec;
    int fIndex = 0;
    bool bStringVar = false;
    bool bisNull = false;

    // Walk state of the current run.
    int len_ = 0;
    int pos_ = 0;        // the character just examined
    int stmtStart_ = 1;
    int depth_ = 0;
    bool comment_ = false;
    bool ended_ = false;
    // Per position (1-based): whether the pre-pass found it inside a comment, "/*" and "*/" included.
    std::vector<bool> inComment_;
};

} // namespace vx
