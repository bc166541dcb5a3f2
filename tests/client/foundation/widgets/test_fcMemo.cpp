// The long-text and picture viewer off screen: blob values of several picture kinds written to
// the name the viewer gives, retried under the other names until one reads (or none does), shown
// as text on request, and every blob file removed on closing; long texts with and without line
// wrapping.
#include "WidgetTestSupport.h"
#include "client/foundation/widgets/fcMemo.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// A small picture in the given kind (Qt writes no GIF: a 1 x 1 one is spelt out).
QByteArray picture(const char *format)
{
    // The GIF branch returns before any painting, so its picture is 1 x 1 and not the 40 x 24 one
    // below; the viewer test therefore checks a size only for kinds it expects to be shown.
    if (QByteArray(format) == "GIF") {
        const QByteArray gif =
            QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
        // Proves that Qt can read these bytes, so a GIF the viewer does not show was refused
        // because of the names it tried and not because the data is broken.
        EXPECT_FALSE(QImage::fromData(gif, "GIF").isNull());
        return gif;
    }
    QImage image(40, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so nothing is still painting on the
    // image when it is saved.
    QPainter(&image).fillRect(4, 4, 20, 10, Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no plugin that writes the kind; the kind is added to the message so
    // that a missing plugin can be told from a fault in the viewer.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The file is closed and
// flushed when the QFile goes out of scope, so the viewer finds all the bytes afterwards.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists every file beside the blob, whatever its name, so a copy left behind under one of the
// other names is noticed too. A directory that does not exist gives an empty list as well.
QStringList blobFiles(const Tfc_Memo &viewer)
{
    return QDir(QFileInfo(viewer.BlobFileName()).path()).entryList(QDir::Files);
}

} // namespace

TEST(MemoViewer, BlobValuesAreRetriedUnderEachNameAndRemovedOnClosing)
{
    // One viewer serves all the cases, so each pass also shows that the closing before it left the
    // viewer ready for another value.
    Tfc_Memo &viewer = CreateMemoViewer();
    EXPECT_EQ(viewer.size(), QSize(611, 356));
    const struct {
        const char *kind;
        const char *endsAs;
        bool shown;
        // The first characters expected in text mode; null skips that half of the pass. The bytes
        // are read as a Windows code page: the PNG's first byte, 0x89, becomes the per mille sign,
        // and the JPEG's FF D8 FF become three accented or special letters.
        const char *textStart;
    } cases[] = {
        {"PNG", "blob.tif", false, "\u2030PNG"},
        {"GIF", "blob.tif", false, "GIF89a"},
        {"BMP", "blob.bmp", true, "BM"},
        {"JPEG", "blob.jpg", true, "\u00ff\u00d8\u00ff"},
        {"TIFF", "blob.tif", true, nullptr},
    };
    for (const auto &c : cases) {
        // The file has to be there before the window is shown, because showing starts the attempts
        // to read it. The name is asked for again in each pass, since the one before may have
        // ended under another name.
        writeFile(viewer.BlobFileName(), picture(c.kind));
        viewer.ViewType = vtBlob;
        viewer.setWindowTitle(QStringLiteral("Column Name: PICTURE"));
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        EXPECT_EQ(QFileInfo(viewer.sImageFileName()).fileName(), c.endsAs) << c.kind;
        // Exactly one file may remain: the viewer renames the blob from one name to the next and
        // leaves no copy under the earlier ones.
        EXPECT_EQ(blobFiles(viewer), QStringList{c.endsAs}) << c.kind;
        EXPECT_TRUE(viewer.rb_imgText->isVisible()) << c.kind;
        EXPECT_TRUE(viewer.Image1->isVisible()) << c.kind;
        EXPECT_FALSE(viewer.Memo1->isVisible()) << c.kind;
        EXPECT_FALSE(viewer.chbWraptext->isVisible()) << c.kind;
        EXPECT_EQ(viewer.rb_imgTextItems->checkedId(), 0) << c.kind;
        // A picture that no name could read leaves the label visible but without a pixmap, so
        // visibility alone would not tell the two outcomes apart.
        EXPECT_EQ(!viewer.Image1->pixmap().isNull(), c.shown) << c.kind;
        if (c.shown) {
            EXPECT_EQ(viewer.Image1->size(), QSize(40, 24)) << c.kind;
            if (QByteArray(c.kind) == "BMP")
                vxtest::SaveGrab(&viewer, "memo_viewer_picture");
        }
        if (c.textStart) {
            // The same bytes as text.
            viewer.rb_imgTextItems->button(1)->click();
            EXPECT_TRUE(viewer.Memo1->isVisible()) << c.kind;
            EXPECT_TRUE(viewer.chbWraptext->isVisible()) << c.kind;
            EXPECT_FALSE(viewer.Image1->isVisible()) << c.kind;
            // The table holds its characters as UTF-8, hence the conversion before they are
            // compared with the text.
            EXPECT_TRUE(viewer.Memo1->toPlainText().startsWith(QString::fromUtf8(c.textStart)))
                << c.kind << ": " << viewer.Memo1->toPlainText().left(8).toStdString();
            if (QByteArray(c.kind) == "PNG")
                vxtest::SaveGrab(&viewer, "memo_viewer_blob_as_text");
            // And back to the picture, which the last name still does not read.
            viewer.rb_imgTextItems->button(0)->click();
            EXPECT_EQ(QFileInfo(viewer.sImageFileName()).fileName(), c.endsAs) << c.kind;
            EXPECT_FALSE(viewer.Memo1->isVisible()) << c.kind;
        }
        viewer.btnClose->click();
        EXPECT_FALSE(viewer.isVisible()) << c.kind;
        EXPECT_TRUE(blobFiles(viewer).isEmpty()) << c.kind << ": " << blobFiles(viewer).join(' ').toStdString();
    }
}

TEST(MemoViewer, LongTextsWrapUntilTheBoxIsCleared)
{
    Tfc_Memo &viewer = CreateMemoViewer();
    // The piece is 31 characters long, so the line has 620, far too many for a window 611 pixels
    // wide: it must either wrap or need a horizontal scroll bar.
    const QString line = QString("A long value of a text column, ").repeated(20);
    for (TDataViewType type : {vtMemo, vtOthers}) {
        viewer.ViewType = type;
        // The line break gives a second paragraph. It counts as one character both in the
        // selection and in the plain text, which is why the test compares lengths and not the
        // strings.
        viewer.Memo1->setPlainText(line + "\nsecond line");
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        EXPECT_TRUE(viewer.Memo1->isVisible());
        EXPECT_FALSE(viewer.Image1->isVisible());
        EXPECT_FALSE(viewer.rb_imgText->isVisible());
        EXPECT_TRUE(viewer.chbWraptext->isChecked());
        // The whole text is selected for copying.
        EXPECT_EQ(viewer.Memo1->textCursor().selectedText().size(), viewer.Memo1->toPlainText().size());
        EXPECT_FALSE(viewer.Memo1->horizontalScrollBar()->isVisible());
        if (type == vtMemo)
            vxtest::SaveGrab(&viewer, "memo_viewer_text_wrapped");

        viewer.chbWraptext->click();
        // The new layout may come only with later events, so the test keeps processing them until
        // the bar appears rather than looking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.Memo1->horizontalScrollBar()->isVisible(); }, 30000));
        if (type == vtMemo)
            vxtest::SaveGrab(&viewer, "memo_viewer_text_unwrapped");
        viewer.chbWraptext->click();
        // Ticking the box again has to undo the change, which also leaves it ticked for the next
        // pass.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.Memo1->horizontalScrollBar()->isVisible(); }, 30000));
        viewer.btnClose->click();
    }
}

TEST(MemoViewer, AWindowRestoredAfterMinimisingKeepsWhatItShows)
{
    // Restoring the window shows it again to the window system only: the showing is not started
    // afresh, so the picture (already renamed) and the chosen mode stay.
    Tfc_Memo &viewer = CreateMemoViewer();
    // The first pass minimises the window in picture mode and the second in text mode.
    for (int item : {0, 1}) {
        // A BMP is one of the kinds that can be read, so a lost picture would show as a null
        // pixmap below.
        writeFile(viewer.BlobFileName(), picture("BMP"));
        viewer.ViewType = vtBlob;
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.rb_imgTextItems->button(item)->click();
        viewer.showMinimized();
        viewer.showNormal();
        // Lets the pending show and state events reach the viewer before its state is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(viewer.rb_imgTextItems->checkedId(), item);
        EXPECT_EQ(viewer.Image1->isVisible(), item == 0) << item;
        EXPECT_EQ(viewer.Memo1->isVisible(), item == 1) << item;
        EXPECT_EQ(QFileInfo(viewer.sImageFileName()).fileName(), "blob.bmp") << item;
        // In the second pass this goes from text back to the picture, which must still be found
        // under the name it was renamed to.
        viewer.rb_imgTextItems->button(0)->click();
        EXPECT_FALSE(viewer.Image1->pixmap().isNull()) << item;
        EXPECT_EQ(QFileInfo(viewer.sImageFileName()).fileName(), "blob.bmp") << item;
        viewer.btnClose->click();
        EXPECT_TRUE(blobFiles(viewer).isEmpty()) << item;
    }
}

TEST(MemoViewer, TabGoesFromTheTextThroughTheBottomRowLeftToRight)
{
    Tfc_Memo &viewer = CreateMemoViewer();
    // The PNG cannot be shown as a picture, but any blob brings up the choice between image and
    // text, and that is all the tab order needs.
    writeFile(viewer.BlobFileName(), picture("PNG"));
    viewer.ViewType = vtBlob;
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.activateWindow();
    // The text box and the wrap box are visible only in text mode, and Tab skips hidden widgets.
    viewer.rb_imgTextItems->button(1)->click();
    viewer.Memo1->setFocus();
    // The two items of "Image" / "Text" are one stop (the arrow keys move between them).
    QStringList order;
    // The focused widget is noted before each Tab, so four rounds record four stops, and where the
    // last Tab leads is not checked.
    for (int i = 0; i < 4; ++i) {
        QWidget *at = QApplication::focusWidget();
        ASSERT_TRUE(at);
        const auto *button = qobject_cast<QAbstractButton *>(at);
        // Either radio button counts as the group it sits in, other buttons go by their caption,
        // and the text box, having none, by its object name.
        order << (at->parentWidget() == viewer.rb_imgText ? QStringLiteral("Image/Text")
                  : button                                 ? button->text()
                                                           : at->objectName());
        // The text box must pass Tab on instead of typing it; otherwise "Memo1" would be recorded
        // again.
        QTest::keyClick(at, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"Memo1", "Image/Text", "Text Wrap", "Close"})) << order.join(", ").toStdString();
    viewer.btnClose->click();
}
