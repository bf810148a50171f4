/*
 * Shows one finished report text in its own window and gives it back as text. SetReportText
 * reduces CR LF line ends to LF for the view, and ReportText turns them into CR LF again, which is
 * the form the copy button puts on the clipboard. Esc, the close button and the window frame all
 * end in closeEvent, where the form is marked to delete itself.
 */
#include "ui/ReportFormUnit.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtText.h"

TReportForm::TReportForm()
{
    setObjectName("ReportForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Benchmark report");
    setFont(FormFont());

    RichEditReport = new QPlainTextEdit(this);
    RichEditReport->setObjectName("RichEditReport");
    RichEditReport->setReadOnly(true);
    // A table row wider than the window stays on one line and is reached by scrolling; wrapping
    // would break the columns.
    RichEditReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEditReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The plain writer aligns its columns with blanks; only a fixed pitch keeps them aligned.
    QFont fixed({"Courier New", "DejaVu Sans Mono", "Monospace"}, 8);
    // The hint steers the font matching to another typewriter face when none of the named families
    // is installed.
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    RichEditReport->setFont(fixed);

    PanelButtonContainer = new QWidget(this);
    PanelButtonContainer->setObjectName("PanelButtonContainer");
    PanelButtonContainer->setFixedHeight(45);

    ButtonCopy = new QPushButton("Copy to clipboard", PanelButtonContainer);
    ButtonCopy->setObjectName("ButtonCopy");
    ButtonCopy->setGeometry(12, 8, 113, 25);
    ButtonClose = new QPushButton("Close form", PanelButtonContainer);
    ButtonClose->setObjectName("ButtonClose");
    ButtonClose->setGeometry(140, 8, 113, 25);

    connect(ButtonCopy, &QPushButton::clicked, this, [this] { ButtonCopyClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { ButtonCloseClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the view all extra height; the button panel keeps its fixed 45 pixels.
    layout->addWidget(RichEditReport, 1);
    layout->addWidget(PanelButtonContainer);

    resize(672, 504);
}

void TReportForm::SetReportText(const std::string& text)
{
    // One paragraph per report line; the view would show the CR of a CR LF as a stray glyph.
    std::string lines;
    lines.reserve(text.size());
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR, also
    // one at the very end, is copied.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    RichEditReport->setPlainText(FromText(lines));
}

std::string TReportForm::ReportText() const
{
    // The view keeps paragraphs; the report's CR LF line ends are given back as they came.
    std::string text = ToText(RichEditReport->toPlainText());
    std::string result;
    // Room for one added CR per 16 characters: 1600 characters reserve 1700, enough for 100 lines.
    // Shorter lines only make the string grow.
    result.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            result += "\r\n";
        else
            result += c;
    }
    return result;
}

void TReportForm::ButtonCopyClick()
{
    // Takes the whole report, whatever part of it is selected in the view.
    QGuiApplication::clipboard()->setText(FromText(ReportText()));
}

void TReportForm::ButtonCloseClick()
{
    close();
}

void TReportForm::keyPressEvent(QKeyEvent* event)
{
    // The cancel button: Esc presses it, wherever the focus is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ButtonClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TReportForm::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

void TReportForm::FormClose(QCloseEvent* event)
{
    // With this attribute Qt deletes the form after the accepted close, so it must be created with
    // new, and a pointer kept to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}
