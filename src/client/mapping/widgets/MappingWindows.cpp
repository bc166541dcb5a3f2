#include "MappingWindows.h"

#include "MappingHandOver.h"
#include "MemoEditHandOver.h"
#include "fcAllRejRules.h"
#include "fcMapping.h"
#include "fcRule.h"

#include "client/shell/widgets/WindowRegistry.h"
#include "fcAcceptedTbl.h"
#include "fcDestTables.h"
#include "fcMemoEdit.h"

namespace vx::client {

namespace {

// The caller's class as the editor's hand-over names it.
TMappingCaller CallerOf(const QString &className)
{
    const struct {
        const char *name;
        TMappingCaller caller;
    } callers[] = {{"Tfc_SrcFld", TMappingCaller::SrcFld},   {"Tfc_DestFld", TMappingCaller::DestFld},
                   {"Tfc_DestTables", TMappingCaller::DestTables}, {"Tfc_Config", TMappingCaller::Config},
                   {"Tfc_Rule", TMappingCaller::Rule},       {"Tfc_DestTbl", TMappingCaller::DestTbl}};
    for (const auto &c : callers) {
        if (className == QLatin1String(c.name))
            return c.caller;
    }
    return TMappingCaller::SrcFld;
}

// The rule editor opened by name: the hand-over gives the caller's class ("OCallerClass"),
// the template window ("Ofc_Config"), the rule and the column's type, default and
// destination formats; after closing, "bAccepted" and "sColumn_1" hold the result.
class TMappingByName : public Tfc_Mapping {
public:
    using Tfc_Mapping::Tfc_Mapping;

protected:
    void showEvent(QShowEvent *event) override
    {
        TMappingTarget target;
        target.caller = CallerOf(property("OCallerClass").toString());
        target.sRule = property("sRule").toString();
        target.sFldType = property("sFldType").toString();
        target.sFldDefValue = property("sFldDefValue").toString();
        target.sDestDateFmt = property("sDestDateFmt").toString();
        target.sDestTimeFmt = property("sDestTimeFmt").toString();
        SetCaller(target, SessionOf(property("Ofc_Config")));
        SetTemplateWindow(qobject_cast<QWidget *>(property("Ofc_Config").value<QObject *>()));
        Tfc_Mapping::showEvent(event);
    }
    void done(int result) override
    {
        setProperty("bAccepted", bAccepted);
        setProperty("sColumn_1", sColumn_1);
        Tfc_Mapping::done(result);
    }
};

// The SQL and script editor opened by the processing-sequence editor ("OCaller"): its hand-over
// is made from that window when none was given directly.
class TMemoEditByCaller : public Tfc_MemoEdit {
public:
    TMemoEditByCaller(const TShellContext &context, QWidget *parent) : Tfc_MemoEdit(parent, context), context_(context)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        if (!ds_Imp_Cfg)
            ApplySequenceEditorHandOver(*this, property("OCaller").value<QObject *>(), context_);
        Tfc_MemoEdit::showEvent(event);
    }

private:
    TShellContext context_;
};

} // namespace

void RegisterMappingWindows(TWindowRegistry &registry)
{
    // the rule editor, its dialogs, the rule dialog and the rule list
    registry.registerWindow(QStringLiteral("Tfc_Mapping"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new TMappingByName(context, parent));
    });
    registry.registerWindow(QStringLiteral("Tfc_Rule"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_Rule(context, parent));
    });
    registry.registerWindow(QStringLiteral("Tfc_AllRejRules"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_AllRejRules(context, parent));
    });

    // the script window
    registry.registerWindow(QStringLiteral("Tfc_AcceptedTbl"), [](const TShellContext &context, QWidget *parent) {
        return new Tfc_AcceptedTbl(context.dm, parent);
    });
    // the SQL and script editor
    registry.registerWindow(QStringLiteral("Tfc_MemoEdit"),
                            [](const TShellContext &context, QWidget *parent) {
                                return static_cast<QWidget *>(new TMemoEditByCaller(context, parent));
                            });

    // the destination tables window (its table and column dialogs open from it)
    registry.registerWindow(QStringLiteral("Tfc_DestTables"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_DestTables(context, parent));
    });
}

} // namespace vx::client
