/*
 * Builds and shows a fixed-size About dialog whose child widgets sit at absolute pixel positions.
 * ShowAbout creates a TQtDialogs and the form, calls Build once and runs the dialog modally. Build
 * reads the maker details from the settings file into FMaker, then stacks labels and links
 * downward, skipping empty contact fields. It then fills a read-only monospaced text box with
 * program, system and caller-supplied information. A THeaderBox child repaints the header by
 * calling back into HeaderPaint, which reads FMaker, so Build must run before the header is first
 * shown.
 */
#include "ui/about_dialog.h"

#include "app/theme/app_theme.h"
#include "ui/dialogs.h"
#include "ui/fixed_dialog.h"
#include "ui/program_file.h"
#include "ui/qt_text.h"
#include "ui/shell_open.h"
#include "ui/text_color.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>

#include <array>

namespace Ui {

namespace {

// Fixed pixel size of the dialog; Build's vertical positions and the height of the text box depend
// on the 620 height.
constexpr int AboutDialogWidth = 580;
constexpr int AboutDialogHeight = 620;
// Height of the header band; the first label below it at 132 leaves a 14-pixel gap.
constexpr int HeaderHeight = 118;
// Separator between items on one line: a middle dot with two blanks on each side.
const QString Dot = QStringLiteral("  \u00B7  ");

// Child widget that hands all its painting to the form, so the header's look is defined in
// TAboutForm::HeaderPaint.
class THeaderBox : public QWidget {
public:
    THeaderBox(const TAboutForm& AForm, QWidget* AParent) : QWidget(AParent), FForm(AForm) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FForm.HeaderPaint(painter, width(), height());
    }

private:
    // Reference to the parent form; the box is a child of that form and is destroyed with it.
    const TAboutForm& FForm;
};

// A label that opens its target when clicked.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& AText, const QString& ATarget, QWidget* AParent)
        : QLabel(AText, AParent), FTarget(ATarget)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(ATarget);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        // Opens only on a left-button release inside the label, so pressing and then dragging off
        // the label cancels the click.
        if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
            ShellOpen(FTarget);
    }

private:
    QString FTarget;
};

// Returns a copy of the font with the given pixel size and weight, leaving the caller's font
// untouched.
QFont SizedFont(QFont AFont, int APixelSize, bool ABold)
{
    AFont.setPixelSize(APixelSize);
    AFont.setBold(ABold);
    return AFont;
}

void DrawEmblem(QPainter& APainter, double L, double T, double S)
{
    // The gradient runs vertically from the square's top edge to its bottom edge.
    QLinearGradient gradient(0, T, 0, T + S);
    gradient.setColorAt(0, QColor::fromRgba(0xFF3FB950));
    gradient.setColorAt(1, QColor::fromRgba(0xFF238636));
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(gradient);
    APainter.drawRoundedRect(QRectF(L, T, S, S), 0.18 * S, 0.18 * S);

    constexpr std::array<double, 3> BarHeights = {0.22, 0.38, 0.54};
    const QColor bar = QColor::fromRgba(0xEBFFFFFF);
    for (size_t i = 0; i < BarHeights.size(); ++i) {
        const double height = BarHeights[i] * S;
        // Bar i starts 20, 42 or 64 percent of S from the left and is 15 percent of S wide. It
        // grows upward from 80 percent of S, so its top is that base line minus its height.
        APainter.fillRect(QRectF(L + S * (0.2 + 0.22 * static_cast<double>(i)), T + 0.8 * S - height, 0.15 * S, height),
                          bar);
    }

    // Round caps and joins keep the ends and bends of the line smooth at a stroke width of 5
    // percent of S.
    QPen pen(Qt::white, 0.05 * S, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    const std::array<QPointF, 4> line = {QPointF(L + 0.14 * S, T + 0.44 * S), QPointF(L + 0.38 * S, T + 0.30 * S),
                                         QPointF(L + 0.58 * S, T + 0.36 * S), QPointF(L + 0.86 * S, T + 0.14 * S)};
    APainter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

// An invalid date and time shows as a question mark rather than as an empty field.
QString DateText(const QDateTime& ATime, const QString& AFormat)
{
    return ATime.isValid() ? ATime.toString(AFormat) : QStringLiteral("?");
}

// Describes the build: compiler, language standard, Qt version, kernel type and CPU architecture.
// For 201703, dividing by 100 gives 2017, and the remainder after dividing by 100 gives 17.
QString CompilerText()
{
#ifdef __clang__
    // Clang's __VERSION__ text already names the compiler; any other compiler is labelled GCC.
    const QString compiler = QStringLiteral(__VERSION__);
#else
    const QString compiler = QStringLiteral("GCC " __VERSION__);
#endif
    // __cplusplus is the year and month of the standard, e.g. 202002 for C++20.
    return QStringLiteral("%1, C++%2, Qt %3 Widgets, %4 %5")
        .arg(compiler)
        .arg(__cplusplus / 100 % 100)
        .arg(QString::fromLatin1(qVersion()), QSysInfo::kernelType(), QSysInfo::buildCpuArchitecture());
}

// Distribution name and kernel version of the machine the program runs on, not of the machine it
// was built on.
QString SystemText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", Kernel ") + QSysInfo::kernelVersion();
}

// Without trailing blanks, line ends and other control characters.
QString TrimRight(QString AText)
{
    // Chops from the end while the last character's code is 32 or below, so a text of only blanks
    // and line ends becomes empty; such characters inside the text are kept.
    while (!AText.isEmpty() && AText.back().unicode() <= 32)
        AText.chop(1);
    return AText;
}

QString WebTarget(const QString& AWeb)
{
    // Anything else, also a host name that merely begins with "http", is a bare address.
    if (AWeb.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        AWeb.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return AWeb;
    return QStringLiteral("https://") + AWeb;
}

// Builds a mail link whose subject ends with the program's file version text; the @ is left out of
// the encoding so that it stays a literal separator.
QString MailTarget(const QString& AEMail)
{
    // Encoded, so that the address cannot add fields of its own ("?attach=...") to the link.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(AEMail, "@")) +
           QStringLiteral("?subject=Tarnwell%20") + FileVersionText();
}

} // namespace

QString ShortNameCaption(const QString& AShortName)
{
    QString caption = AShortName;
    for (QChar& ch : caption)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    return caption;
}

// Only stores the dialogs reference; nothing is laid out until Build runs.
TAboutForm::TAboutForm(IDialogs& ADialogs, QWidget* AParent) : QDialog(AParent), FDialogs(ADialogs) {}

// Adds a plain-text label spanning the dialog's width with 24-pixel margins; its height is the
// font size plus 10, e.g. 22 for size 12. It relies on width() already being the final dialog
// width.
QLabel* TAboutForm::AddLabel(int ATop, const QString& AText, int ASize, bool ABold)
{
    auto* label = new QLabel(AText, this);
    // Texts from devices and settings files are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(24, ATop, width() - 48, ASize + 10);
    label->setFont(SizedFont(label->font(), ASize, ABold));
    // Long texts are cut off at the edge rather than wrapping into the label below, since each
    // label has a fixed one-line height.
    label->setWordWrap(false);
    return label;
}

// Adds an underlined label in the accent colour that opens ATarget on a click; its tooltip shows
// the target.
QLabel* TAboutForm::AddLink(int ATop, const QString& AText, const QString& ATarget)
{
    auto* link = new TLinkLabel(AText, ATarget, this);
    link->setGeometry(24, ATop, width() - 48, 22);
    QFont font = SizedFont(link->font(), 12, false);
    font.setUnderline(true);
    link->setFont(font);
    // Shrinks the link to its text, so only the text itself reacts to clicks and not the empty
    // rest of the row, because TLinkLabel tests its own rectangle.
    link->adjustSize();
    SetTextColor(link, App::AccentColor());
    return link;
}

void TAboutForm::Build(const QString& AIniFileName, const QString& ASysInfo)
{
    // Sets the size first: AddLabel, the header and the text box all compute their geometry from
    // width() and height().
    MakeFixedDialog(this, QStringLiteral("Über Tarnwell"), AboutDialogWidth, AboutDialogHeight);
    // FMaker must be filled before the header paints, because HeaderPaint reads its short name.
    FMaker = ReadMakerInfo(AIniFileName);

    FHeader = new THeaderBox(*this, this);
    FHeader->setObjectName(QStringLiteral("FHeader"));
    FHeader->setGeometry(0, 0, width(), HeaderHeight);

    const QString version = FileVersionText();
    const QDateTime built = FileBuildDate();
    AddLabel(132,
             QStringLiteral("Version %1%2erstellt am %3")
                 .arg(version, Dot, DateText(built, QStringLiteral("dd.MM.yyyy"))),
             12, false);
    AddLabel(154, QStringLiteral("Auslastung von Netzwerkanschlüssen per SNMP v1, v2c und v3 (USM),"), 12, false);
    AddLabel(172,
             QStringLiteral("mit Verlaufsdiagramm, IP-Zuordnung, CSV-Export und Pflege der Portbeschreibungen."),
             12, false);
    AddLabel(190, QStringLiteral("Nutzung gemäß den Lizenzbedingungen; ohne Gewähr."), 12, false);
    AddLabel(222, QStringLiteral("Entwicklung und Support"), 13, true);
    // The maker's name line is added even when the name is empty, so the contact block always
    // starts at this row.
    AddLabel(246, FMaker.Name, 12, true)->setObjectName(QStringLiteral("LblName"));
    // From here each present contact line takes 20 pixels and an empty one takes none: with all
    // four present y reaches 346, with none it stays at 266.
    int y = 266;
    if (!FMaker.Address.isEmpty()) {
        // Address parts are separated by '|' in the settings and are shown joined by the dot
        // separator.
        AddLabel(y, QString(FMaker.Address).replace(QLatin1Char('|'), Dot), 12, false)
            ->setObjectName(QStringLiteral("LblAddress"));
        y += 20;
    }
    // Phone and fax share one line, and either of them may be missing.
    if (!FMaker.Phone.isEmpty() || !FMaker.Fax.isEmpty()) {
        QStringList parts;
        if (!FMaker.Phone.isEmpty())
            parts << QStringLiteral("Telefon ") + FMaker.Phone;
        if (!FMaker.Fax.isEmpty())
            parts << QStringLiteral("Fax ") + FMaker.Fax;
        AddLabel(y, parts.join(Dot), 12, false)->setObjectName(QStringLiteral("LblPhone"));
        y += 20;
    }
    if (!FMaker.Web.isEmpty()) {
        // The link text shows the entry as written; only the target gains a scheme where it lacks
        // one.
        AddLink(y, FMaker.Web, WebTarget(FMaker.Web))->setObjectName(QStringLiteral("LnkWeb"));
        y += 20;
    }
    if (!FMaker.EMail.isEmpty()) {
        AddLink(y, FMaker.EMail, MailTarget(FMaker.EMail))->setObjectName(QStringLiteral("LnkEMail"));
        y += 20;
    }
    // A 14-pixel gap before the heading and 24 pixels for the heading: with all contact lines the
    // text box starts at 384 and is 620 - 384 - 62 = 174 pixels high.
    y += 14;
    AddLabel(y, QStringLiteral("Systeminformationen"), 13, true);
    y += 24;

    // The labels are padded so that the colons stand in column 15, as in the main window's summary.
    QString info;
    // Each entry ends in a line break, so the entries appear in call order and the caller's
    // summary follows the last one.
    const auto addLine = [&info](const QString& ALabel, const QString& AValue) {
        info += ALabel + QStringLiteral(": ") + AValue + QLatin1Char('\n');
    };
    addLine(QStringLiteral("Programm      "),
            QStringLiteral("Tarnwell %1  (%2)").arg(version, DateText(built, QStringLiteral("dd.MM.yyyy hh:mm"))));
    addLine(QStringLiteral("Programmdatei "), QCoreApplication::applicationFilePath());
    addLine(QStringLiteral("Compiler      "), CompilerText());
    addLine(QStringLiteral("Betriebssystem"), SystemText());
    addLine(QStringLiteral("Darstellung   "), Q(App::SkinCaption(App::CurrentSkin())));
    addLine(QStringLiteral("Einstellungen "), AIniFileName);
    // The caller's summary loses its trailing blanks and line ends, so the text ends with exactly
    // one line break.
    info += TrimRight(ASysInfo) + QLatin1Char('\n');

    FInfo = new QPlainTextEdit(this);
    FInfo->setObjectName(QStringLiteral("FInfo"));
    // The bottom edge lies 62 pixels above the dialog's, leaving room for the button row at height
    // - 46.
    FInfo->setGeometry(24, y, width() - 48, height() - y - 62);
    FInfo->setReadOnly(true);
    // Without wrapping, the padded columns stay aligned; long lines scroll sideways instead.
    FInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-pitch font keeps the padded labels lined up.
    FInfo->setFont(SizedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 11, false));
    FInfo->setPlainText(info);

    auto* copy = new QPushButton(QStringLiteral("Systeminfo kopieren"), this);
    copy->setObjectName(QStringLiteral("BtnCopyInfo"));
    copy->setGeometry(24, height() - 46, 170, 30);
    // Not an auto-default button, so Return in the dialog keeps going to OK.
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &TAboutForm::CopyInfoClick);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setGeometry(width() - 124, height() - 46, 100, 30);
    ok->setDefault(true);
    // Escape rejects the dialog, which closes it just the same.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Paints the header band for THeaderBox in this order: background, a 3-pixel accent strip along
// the bottom edge, the emblem at 20, 11 in a 96-pixel square, then the texts to the right of it.
void TAboutForm::HeaderPaint(QPainter& APainter, int AWidth, int AHeight) const
{
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.fillRect(QRect(0, 0, AWidth, AHeight), QColor::fromRgba(App::HeaderBackColor()));
    APainter.fillRect(QRect(0, AHeight - 3, AWidth, 3), QColor::fromRgba(App::AccentColor()));
    DrawEmblem(APainter, 20, 11, 96);

    // Every header text uses the form's font and changes only its pixel size and weight.
    const QFont base = font();
    const auto drawText = [&](const QString& AText, int ASize, bool ABold, App::TAlphaColor AColor, const QRectF& ARect,
                              Qt::Alignment AAlign) {
        APainter.setFont(SizedFont(base, ASize, ABold));
        APainter.setPen(QColor::fromRgba(AColor));
        // Texts are centred vertically in their rectangles and kept on one line.
        APainter.drawText(ARect, static_cast<int>(AAlign | Qt::AlignVCenter | Qt::TextSingleLine), AText);
    };
    // All texts end 20 pixels before the right edge.
    const double right = AWidth - 20;
    // The title starts at 132, to the right of the emblem, which ends at 116.
    drawText(QStringLiteral("Tarnwell"), 26, true, App::HeaderTitleColor(),
             QRectF(QPointF(132, 14), QPointF(right, 54)), Qt::AlignLeft);
    drawText(QStringLiteral("Netzwerkauslastung per SNMP v1 / v2c / v3"), 13, false, App::SecondaryTextColor(),
             QRectF(QPointF(134, 54), QPointF(right, 74)), Qt::AlignLeft);
    drawText(QStringLiteral("entwickelt von"), 12, false, App::SecondaryTextColor(),
             QRectF(QPointF(0, 74), QPointF(right, 90)), Qt::AlignRight);
    const QString shortName = ShortNameCaption(FMaker.ShortName);
    // Measures the short name in the font it is drawn in, so its rectangle is just that wide plus
    // 4 pixels and ends at the right edge.
    const double textWidth = QFontMetricsF(SizedFont(base, 21, true)).horizontalAdvance(shortName);
    drawText(shortName, 21, true, App::AccentColor(), QRectF(QPointF(right - textWidth - 4, 86), QPointF(right, 112)),
             Qt::AlignRight);
}

// Copies the whole text box, including the caller's summary, then confirms through IDialogs;
// without a clipboard it does nothing and shows nothing.
void TAboutForm::CopyInfoClick()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return;
    clipboard->setText(FInfo->toPlainText());
    FDialogs.ShowMessage(this, QStringLiteral("Systeminformationen in die Zwischenablage kopiert."),
                         TMessageKind::Information);
}

// The dialogs object is declared before the form, so it is destroyed after it and the form's
// reference stays valid; exec blocks until the dialog closes.
void ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo)
{
    TQtDialogs dialogs;
    TAboutForm form(dialogs, AParent);
    form.Build(AIniFileName, ASysInfo);
    form.exec();
}

} // namespace Ui
