/*
 * Connects the rule language to the engine's one address parser. A parse function cleans the text
 * with a pattern table, cuts out the parts that patterns can find, lets the parser look up the
 * rest and publishes its fields as QV_Address variables. The post code and the street number go
 * into the parser before it runs, because it takes them as given.
 */
#include "expr/ucAddressFunctions.h"

#include "common/ucFieldTypes.h"
#include "expr/ucEngineTables.h"
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"
#include "expr/ucUniCodeExpression.h"

namespace vx {

namespace {

// Steps shared by both parse functions: the pattern table, then the post code taken out.
QString prepareAddress(TExprRun &run, const TFuncArgs &a)
{
    TEngineTables &t = run.Engine().Tables();
    QString text = t.regexp_replacetbl(run, a.at(1), TrimBlanksAndControls(a.at(0)), 0);
    TAddressParsing &p = t.AddressParsing();
    // This also overwrites the code of the previous address. An empty result makes the parser
    // search its own list of post codes.
    p.sParsedPCode = TrimBlanksAndControls(t.RegExpr().RegZiv_SubStr(text, a.at(2), 1, 0));
    return t.RegExpr().RegZiv_Replace(text, QString(), a.at(2), 1, 0);
}

// Must run after the parse, since it reads the fields the parser has just filled.
void setAddressVariables(TExprRun &run)
{
    TExpression &e = run.Engine();
    const TAddressParsing &p = e.Tables().AddressParsing();
    const std::pair<const char *, const QString *> vars[] = {
        {"QV_Address.Country", &p.sParsedCountry},     {"QV_Address.State", &p.sParsedState},
        {"QV_Address.Locality", &p.sParsedLocality},   {"QV_Address.PostCode", &p.sParsedPCode},
        {"QV_Address.InvalidPostCode", &p.sInvalidPCode}, {"QV_Address.Street", &p.sParsedStreet},
        {"QV_Address.StreetNo", &p.sParsedStreetNo},   {"QV_Address.isValidAddress", &p.sParsedFlag},
        {"QV_Address.UnParsedText", &p.UnParsedSection}, {"QV_Address.InvalidState", &p.sInvalidState},
        {"QV_Address.InvalidStreet", &p.sInvalidStreet},
    };
    for (const auto &[name, value] : vars)
        e.SetVariable(QString::fromLatin1(name), *value, ftWideString, false);
}

QString fnParseLocality(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    // Lookups ignore case, so upper case only shapes the parts returned. The post code was taken
    // out before and keeps its case.
    const QString text = prepareAddress(run, a).toUpper();
    // The phrase length comes from the last argument here and in fnParseStreet; fnClassify takes
    // the engine's iSearchWordCount.
    const int32_t words = run.StrToInteger(a.at(3));
    const QString flag = run.Engine().Tables().AddressParsing().ParseLocalityAddress(text, words);
    setAddressVariables(run);
    return flag;
}

QString fnParseStreet(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    TEngineTables &t = run.Engine().Tables();
    QString text = TrimBlanksAndControls(prepareAddress(run, a)).toUpper();
    TAddressParsing &p = t.AddressParsing();
    // With a pattern for leading digits, "12 HIGH STREET" stores 12 and leaves HIGH STREET for the
    // lookup.
    p.sParsedStreetNo = t.RegExpr().RegZiv_SubStr(text, a.at(3), 1, 0);
    text = TrimBlanksAndControls(t.RegExpr().RegZiv_Replace(text, QString(), a.at(3), 1, 0));
    const int32_t words = run.StrToInteger(a.at(4));
    const QString flag = p.ParseStreetAddress(text, words);
    setAddressVariables(run);
    return flag;
}

QString fnClassify(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    run.isFunctionResultBool = true;
    TExpression &e = run.Engine();
    return e.Tables().AddressParsing().BuildClassification(a.at(0), a.at(1), e.iSearchWordCount);
}

} // namespace

// The handlers read arguments up to index 1, 3 and 4, in line with the 2, 4 and 5 registered here.
void RegisterAddressFunctions(TFunctionTable &t)
{
    t.Register({QStringLiteral("classifystring("), 55, TArgMode::Stack, 2, true, 0, &fnClassify});
    t.Register({QStringLiteral("parselocalityaddress("), 223, TArgMode::Stack, 4, true, 0, &fnParseLocality});
    t.Register({QStringLiteral("parsestreetaddress("), 224, TArgMode::Stack, 5, true, 0, &fnParseStreet});
}

} // namespace vx
