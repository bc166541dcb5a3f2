// Windows opened by class name: the hand-over values are properties before the window shows,
// an unknown class gives no window, and an error while building reaches the caller.
#include "client/shell/widgets/WindowRegistry.h"

#include <QDialog>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace vx::client;

namespace {

// Checks that windows are built by class name from registered factories, and that a template row
// survives being packed into mime data and read back. The probe dialog copies a hand-over property
// at the moment its show event arrives, which tells a value set while creating the window from one
// set after it is shown. The drag test encodes a row, decodes it and compares the fields, then
// feeds the decoder data that must give no row.
class TPropertyProbe : public QDialog {
public:
    QVariant seenAtShow;

protected:
    void showEvent(QShowEvent *event) override
    {
        seenAtShow = property("sSYSType");
        QDialog::showEvent(event);
    }
};

} // namespace

TEST(WindowRegistry, HandsOverPropertiesBeforeShowingAndKnowsOnlyRegisteredClasses)
{
    TWindowRegistry registry;
    TShellContext context;
    registry.registerWindow("Tfc_PathmereReg", [](const TShellContext &, QWidget *parent) {
        // The factory hands back a raw pointer. No parent is passed to create here, so the
        // unique_ptr in the test is the owner.
        auto *w = new TPropertyProbe;
        w->setParent(parent);
        return w;
    });
    registry.registerWindow("Tfc_Broken", [](const TShellContext &, QWidget *) -> QWidget * {
        throw std::runtime_error("cannot build");
    });

    std::unique_ptr<QWidget> window(
        registry.create("Tfc_PathmereReg", context, {{"sSYSType", "SEC"}, {"iJobCode", 42.0}}));
    ASSERT_NE(window, nullptr);
    auto *probe = static_cast<TPropertyProbe *>(window.get());
    probe->show();
    EXPECT_EQ(probe->seenAtShow.toString(), "SEC");
    EXPECT_EQ(window->property("iJobCode").toDouble(), 42.0);

    // An unregistered class gives null and not an exception, unlike a factory that throws.
    EXPECT_EQ(registry.create("Tfc_Groups", context), nullptr);
    EXPECT_FALSE(registry.isRegistered("Tfc_Groups"));
    EXPECT_THROW(registry.create("Tfc_Broken", context), std::runtime_error);
    // The names come back sorted: Tfc_Broken was registered second but is listed first.
    EXPECT_EQ(registry.registeredClasses(), QStringList({"Tfc_Broken", "Tfc_PathmereReg"}));
    registry.unregisterWindow("Tfc_Broken");
    EXPECT_FALSE(registry.isRegistered("Tfc_Broken"));
}

#include "client/shell/ucTemplateDrag.h"

TEST(TemplateRowDrag, RoundTripsTheRowAndRejectsOtherData)
{
    std::unique_ptr<QMimeData> data(EncodeTemplateRowDrag({12, 3, "Ready"}));
    const auto row = DecodeTemplateRowDrag(data.get());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->iMainCode, 12);
    EXPECT_EQ(row->iVerNum, 3);
    EXPECT_EQ(row->sStatus, "Ready");

    QMimeData text;
    text.setText("12:3");
    EXPECT_FALSE(DecodeTemplateRowDrag(&text).has_value());
    QMimeData truncated;
    // The mime type is right but one byte is too short for a row, so the decoder has to check the
    // content as well as the type.
    truncated.setData(kTemplateRowMimeType, QByteArray("\x01", 1));
    EXPECT_FALSE(DecodeTemplateRowDrag(&truncated).has_value());
}
