/*
 * Tests the about form. Maker lines read from the "Hersteller" section of a settings file fill its
 * labels, and built-in details appear when the file is missing or unreadable. Empty lines drop out
 * and the rest move up, links hand their targets to the shell opener, and the system information
 * text can be copied to the clipboard. The header is also painted. Each test swaps in a recording
 * shell opener and restores the previous one afterwards, and a recording dialogs object collects
 * the messages the form shows.
 */
#include "ui/about_dialog.h"

#include "app/theme/app_theme.h"
#include "tests/support/process.h"
#include "tests/ui/dialog_test_util.h"
#include "ui/dialogs.h"
#include "ui/program_file.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

using TestUi::Child;
using Ui::TAboutForm;

// Records the messages the form shows.
class TRecordingDialogs : public Ui::IDialogs {
public:
    // Only this override records anything; the others give fixed answers so the form can run
    // without real dialogs.
    void ShowMessage(QWidget*, const QString& AText, Ui::TMessageKind) override { Messages << AText; }
    Ui::TDiscardAnswer AskDiscard(QWidget*, const QString&) override { return Ui::TDiscardAnswer::Keep; }
    std::optional<QString> AskSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool EditOptions(QWidget*, App::TAppOptions&, const QString&) override { return false; }
    bool AskDescription(QWidget*, const QString&, QString&, QString&, bool, const Ui::TAliasWriter&) override
    {
        return false;
    }
    void ShowAbout(QWidget*, const QString&, const QString&) override {}
    std::optional<std::pair<double, double>> AskChartRange(QWidget*, double, double) override { return std::nullopt; }
    bool OpenFile(const QString&) override { return true; }

    QStringList Messages;
};

// The device part of the system text as a caller may hand it over: CRLF line ends, a trailing
// blank after "48" and a last line of only blank and tab. SystemInformationText expects LF lines
// with no trailing blanks and no blank line.
const QString SysInfo = QStringLiteral("Gerät         : sw-core-1\r\nInterfaces    : 48 \r\n \t\r\n");

class AboutDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetShellOpener returns the opener it replaces. TearDown puts that one back; otherwise
        // the installed lambda would keep a pointer to this fixture after it is gone.
        FPreviousOpener = Ui::SetShellOpener([this](const QUrl& AUrl) {
            FOpened.push_back(AUrl);
            return true;
        });
    }
    void TearDown() override { Ui::SetShellOpener(FPreviousOpener); }

    // A form over a settings file with these lines in its section "Hersteller"; none: no file.
    std::unique_ptr<TAboutForm> Make(const char* AMakerLines = nullptr)
    {
        // Without lines no file is written, so the form gets a path to a file that does not exist.
        // With lines, an unrelated [SNMP] section comes first, so the form has to find its own
        // section among others.
        if (AMakerLines != nullptr)
            TestSupport::WriteTextFile(IniFile(), std::string("[SNMP]\nHost=10.0.0.1\n[Hersteller]\n") + AMakerLines);
        auto form = std::make_unique<TAboutForm>(FDialogs);
        form->Build(QString::fromStdString(IniFile()), SysInfo);
        return form;
    }
    // FDir is a fresh temporary folder per test, so no settings file carries over from one test to
    // the next.
    std::string IniFile() const { return FDir.File("Tarnwell.ini"); }

    TestSupport::TTempDir FDir;
    TRecordingDialogs FDialogs;
    std::vector<QUrl> FOpened;
    Ui::TShellOpener FPreviousOpener;
};

QString Text(const QWidget& AForm, const char* AName)
{
    return Child<QLabel>(AForm, AName)->text();
}

// The top edge relative to the parent widget, which the layout tests compare in pixels.
int Top(const QWidget& AForm, const char* AName)
{
    return Child<QWidget>(AForm, AName)->geometry().top();
}

// The separator the form puts between two parts of one line: a middle dot with two spaces on each
// side.
QString Dot()
{
    return QStringLiteral("  \u00B7  ");
}

TEST_F(AboutDialog, BuiltInMakerDetailsWithoutSettingsFile)
{
    const auto form = Make();
    EXPECT_EQ(Text(*form, "LblName"), QStringLiteral("Tarnwell Netzwerktechnik"));
    EXPECT_EQ(Text(*form, "LblAddress"), QStringLiteral("Hafenstraße 12") + Dot() + QStringLiteral("20457 Hamburg"));
    EXPECT_EQ(Text(*form, "LblPhone"),
              QStringLiteral("Telefon +49 40 1234567") + Dot() + QStringLiteral("Fax +49 40 1234568"));
    EXPECT_EQ(Text(*form, "LnkWeb"), QStringLiteral("www.tarnwell.example"));
    EXPECT_EQ(Child<QLabel>(*form, "LnkWeb")->toolTip(), QStringLiteral("https://www.tarnwell.example"));
    EXPECT_EQ(Text(*form, "LnkEMail"), QStringLiteral("support@tarnwell.example"));

    // With every maker line present the layout ends exactly at the bottom.
    const std::pair<const char*, int> tops[] = {{"LblName", 246},  {"LblAddress", 266}, {"LblPhone", 286},
                                                {"LnkWeb", 306},   {"LnkEMail", 326},   {"FInfo", 384},
                                                {"BtnCopyInfo", 574}, {"BtnOk", 574}};
    // Lines sit 20 px apart, from 246 to 326. The info box starts 58 px below the last line, and
    // its bottom edge plus one is 558, which leaves 16 px above the buttons at 574.
    for (const auto& [name, top] : tops)
        EXPECT_EQ(Top(*form, name), top) << name;
    EXPECT_EQ(Child<QWidget>(*form, "FInfo")->geometry().bottom() + 1, 558);
    EXPECT_EQ(form->size(), QSize(580, 620));
}

TEST_F(AboutDialog, UnreadableSettingsFileGivesBuiltInDetails)
{
    auto form = std::make_unique<TAboutForm>(FDialogs);
    // The folder itself is passed as the settings file, so it cannot be read as one; the form
    // falls back to the same built-in details as with no file.
    form->Build(QString::fromStdString(FDir.Path()), SysInfo);
    EXPECT_EQ(Text(*form, "LblName"), QStringLiteral("Tarnwell Netzwerktechnik"));
    EXPECT_EQ(Text(*form, "LnkEMail"), QStringLiteral("support@tarnwell.example"));
}

TEST_F(AboutDialog, WebTargets)
{
    const std::pair<const char*, QString> cases[] = {
        {"tarnwell.example", QStringLiteral("https://tarnwell.example")},
        {"HTTP://Tarnwell.example/Support", QStringLiteral("HTTP://Tarnwell.example/Support")},
        {"https://tarnwell.example", QStringLiteral("https://tarnwell.example")},
        // A host name that begins with "http" is still a bare host name.
        {"httpd.tarnwell.example", QStringLiteral("https://httpd.tarnwell.example")},
    };
    for (const auto& [web, target] : cases) {
        SCOPED_TRACE(web);
        const auto form = Make((std::string("Web=") + web + "\n").c_str());
        QLabel* link = Child<QLabel>(*form, "LnkWeb");
        EXPECT_EQ(link->text(), QString::fromUtf8(web));
        EXPECT_EQ(link->toolTip(), target);
        // FOpened keeps every open of the test, so it is cleared per case; exactly one entry then
        // proves the click opened the link once.
        FOpened.clear();
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_EQ(FOpened.size(), 1U);
        EXPECT_EQ(FOpened[0], QUrl(target));
    }
}

TEST_F(AboutDialog, EmptyWebRemovesItsLineAndMovesTheRestUp)
{
    const auto form = Make("Web=\n");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LnkWeb")), nullptr);
    // Without the web line the mail link moves from 326 to 306 and the info box from 384 to 364.
    // The box's bottom stays at 558, so the box grows by the 20 px that were freed.
    EXPECT_EQ(Top(*form, "LnkEMail"), 306);
    EXPECT_EQ(Top(*form, "FInfo"), 364);
    EXPECT_EQ(Child<QWidget>(*form, "FInfo")->geometry().bottom() + 1, 558);
}

TEST_F(AboutDialog, AddressParts)
{
    // A "|" splits the address into parts joined by the dot separator; a comma is left as written.
    const std::pair<const char*, QString> cases[] = {
        {"Anschrift=Kaiweg 1|24103 Kiel\n", QStringLiteral("Kaiweg 1") + Dot() + QStringLiteral("24103 Kiel")},
        {"Anschrift=Kaiweg 1, 24103 Kiel\n", QStringLiteral("Kaiweg 1, 24103 Kiel")},
    };
    for (const auto& [lines, shown] : cases) {
        SCOPED_TRACE(lines);
        EXPECT_EQ(Text(*Make(lines), "LblAddress"), shown);
    }
    const auto form = Make("Anschrift=\n");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LblAddress")), nullptr);
    // With an empty address its label is gone and the phone line takes its place at 266.
    EXPECT_EQ(Top(*form, "LblPhone"), 266);
}

TEST_F(AboutDialog, TelephoneAndFaxLine)
{
    // Telephone and fax share one line. An empty one drops out together with its separator; with
    // both empty the line goes and the web link moves up to 286.
    const std::pair<const char*, QString> cases[] = {
        {"Telefon=\nFax=+49 431 99\n", QStringLiteral("Fax +49 431 99")},
        {"Telefon=+49 431 98\nFax=\n", QStringLiteral("Telefon +49 431 98")},
        {"Telefon=+49 431 98\nFax=+49 431 99\n",
         QStringLiteral("Telefon +49 431 98") + Dot() + QStringLiteral("Fax +49 431 99")},
    };
    for (const auto& [lines, shown] : cases) {
        SCOPED_TRACE(lines);
        EXPECT_EQ(Text(*Make(lines), "LblPhone"), shown);
    }
    const auto form = Make("Telefon=\nFax=\n");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LblPhone")), nullptr);
    EXPECT_EQ(Top(*form, "LnkWeb"), 286);
}

TEST_F(AboutDialog, NameIsAlwaysShown)
{
    // Unlike the other lines, an empty name keeps its label and its place, so the address stays at
    // 266.
    const auto form = Make("Name=\n");
    EXPECT_EQ(Text(*form, "LblName"), QString());
    EXPECT_EQ(Top(*form, "LblAddress"), 266);
}

TEST_F(AboutDialog, MailLinkCarriesTheVersionInTheSubject)
{
    const auto form = Make("EMail=hilfe@kiel.example\n");
    QLabel* link = Child<QLabel>(*form, "LnkEMail");
    // The subject is the program name and the file version. Its space is encoded as %20 in both
    // the tooltip and the opened URL; decoded, the query reads "subject=" plus name, space and
    // version.
    const QString target = QStringLiteral("mailto:hilfe@kiel.example?subject=Tarnwell%20") + Ui::FileVersionText();
    EXPECT_EQ(link->toolTip(), target);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(FOpened.size(), 1U);
    EXPECT_EQ(FOpened[0].toString(QUrl::FullyEncoded), target);
    EXPECT_EQ(FOpened[0].query(QUrl::FullyDecoded), QStringLiteral("subject=Tarnwell ") + Ui::FileVersionText());
}

TEST_F(AboutDialog, MailAddressCannotAddFieldsToTheLink)
{
    // The address carries its own query text. It must end up inside the path, so the subject stays
    // the only query field of the opened link.
    const auto form = Make("EMail=a@b.example?attach=/etc/passwd\n");
    QTest::mouseClick(Child<QLabel>(*form, "LnkEMail"), Qt::LeftButton);
    ASSERT_EQ(FOpened.size(), 1U);
    EXPECT_EQ(FOpened[0].path(), QStringLiteral("a@b.example?attach=/etc/passwd"));
    EXPECT_EQ(FOpened[0].query(QUrl::FullyDecoded), QStringLiteral("subject=Tarnwell ") + Ui::FileVersionText());
}

TEST_F(AboutDialog, LinksLookLikeLinks)
{
    const auto form = Make();
    for (const char* name : {"LnkWeb", "LnkEMail"}) {
        SCOPED_TRACE(name);
        QLabel* link = Child<QLabel>(*form, name);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor::fromRgba(App::AccentColor()));
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        // A right click must not open anything, which the check after the loop confirms for both
        // links.
        QTest::mouseClick(link, Qt::RightButton);
    }
    EXPECT_TRUE(FOpened.empty()) << "only the left button opens a link";
}

TEST(ShortNameCaption, UpperCasesOnlyAsciiLetters)
{
    // Only ASCII letters are upper-cased; ä, ö, digits, blanks and "&" stay as they are, and an
    // empty string stays empty.
    EXPECT_EQ(Ui::ShortNameCaption(QStringLiteral("tärnwell & söhne 2")), QStringLiteral("TäRNWELL & SöHNE 2"));
    EXPECT_EQ(Ui::ShortNameCaption(QString()), QString());
}

TEST(FileVersionText, FourNumbersOfTheBuildVersion)
{
    const QString version = Ui::FileVersionText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    // The first part must equal the build's version macro, followed by a dot.
    EXPECT_TRUE(version.startsWith(QStringLiteral(TARNWELL_VERSION ".")));
}

TEST_F(AboutDialog, SystemInformationText)
{
    const auto form = Make();
    const QString text = Child<QPlainTextEdit>(*form, "FInfo")->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Six program lines, two device lines and the empty string after the final newline make nine.
    ASSERT_GE(lines.size(), 9);
    const QString labels[] = {QStringLiteral("Programm"),    QStringLiteral("Programmdatei"),
                              QStringLiteral("Compiler"),    QStringLiteral("Betriebssystem"),
                              QStringLiteral("Darstellung"), QStringLiteral("Einstellungen")};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(lines[i].startsWith(labels[i])) << lines[i].toStdString();
        // Each label is padded so that its colon falls at column 14 and is followed by a blank,
        // which lines the values up in the monospaced box.
        EXPECT_EQ(lines[i].indexOf(QLatin1Char(':')), 14) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(14, 2), QStringLiteral(": "));
    }

    struct stat info {};
    // The expected build time is the modification time of the running test executable, formatted
    // to the minute in local time.
    ASSERT_EQ(::stat("/proc/self/exe", &info), 0);
    const QString built =
        QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    EXPECT_EQ(lines[0], QStringLiteral("Programm      : Tarnwell ") + Ui::FileVersionText() + QStringLiteral("  (") +
                            built + QStringLiteral(")"));
    EXPECT_EQ(lines[1],
              QStringLiteral("Programmdatei : ") + QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    // Only fragments of the compiler line are checked, as the full text depends on the toolchain;
    // the operating system line is checked only for its label.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("GCC"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("C++20"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()))) << lines[2].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("Darstellung   : Hell (System)"));
    EXPECT_EQ(lines[5], QStringLiteral("Einstellungen : ") + QString::fromStdString(IniFile()));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Einstellungen : ") + QString::fromStdString(IniFile()) +
                              QStringLiteral("\nGerät         : sw-core-1\nInterfaces    : 48\n")))
        << text.toStdString();

    const QFont font = Child<QPlainTextEdit>(*form, "FInfo")->font();
    const QFontMetrics metrics(font);
    // A font counts as monospaced here when four narrow and four wide letters have the same
    // advance.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")))
        << "monospaced";
    EXPECT_EQ(font.pixelSize(), 11);

    QStringList headerLines;
    for (QLabel* label : form->findChildren<QLabel*>())
        headerLines << label->text();
    // left(10) keeps only the day, month and year of the build time for the header line.
    EXPECT_TRUE(headerLines.contains(QStringLiteral("Version ") + Ui::FileVersionText() + Dot() +
                                     QStringLiteral("erstellt am ") + built.left(10)));
}

TEST_F(AboutDialog, CopyPutsTheTextOnTheClipboard)
{
    const auto form = Make();
    // Cleared first so that text left on the clipboard by an earlier run cannot make the
    // comparison pass.
    QGuiApplication::clipboard()->clear();
    Child<QPushButton>(*form, "BtnCopyInfo")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Child<QPlainTextEdit>(*form, "FInfo")->toPlainText());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("sw-core-1")));
    // Exactly one message, so the copy is confirmed once and nothing else is shown.
    EXPECT_EQ(FDialogs.Messages, QStringList{QStringLiteral("Systeminformationen in die Zwischenablage kopiert.")});
}

TEST_F(AboutDialog, HeaderPainting)
{
    const auto form = Make();
    QWidget* header = Child<QWidget>(*form, "FHeader");
    EXPECT_EQ(header->geometry(), QRect(0, 0, 580, 118));
    const QImage image = header->grab().toImage();
    ASSERT_EQ(image.size(), QSize(580, 118));

    EXPECT_EQ(image.pixelColor(10, 4), QColor::fromRgba(App::HeaderBackColor()));
    // Rows 115 and 117 are accent-coloured at the left edge, the middle and the right edge.
    for (const int x : {0, 290, 579})
        for (const int y : {115, 117})
            EXPECT_EQ(image.pixelColor(x, y), QColor::fromRgba(App::AccentColor())) << x << "," << y;

    // The emblem's gradient: green, lighter at the top than at the bottom.
    const QColor top = image.pixelColor(68, 15);
    const QColor bottom = image.pixelColor(68, 99);
    for (const QColor& color : {top, bottom}) {
        // Green must exceed red and blue by more than 60 at both points; the top point is near 183
        // and the bottom near 138, within 8 either way.
        EXPECT_GT(color.green(), color.red() + 60);
        EXPECT_GT(color.green(), color.blue() + 60);
    }
    EXPECT_NEAR(top.green(), 183, 8);
    EXPECT_NEAR(bottom.green(), 138, 8);
    // The highest bar is white over the green.
    const QColor bar = image.pixelColor(88, 80);
    // High red and blue where the background is green means the bar is drawn near white.
    EXPECT_GT(bar.red(), 220);
    EXPECT_GT(bar.blue(), 220);
}

} // namespace
