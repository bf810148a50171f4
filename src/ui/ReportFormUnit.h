// The report window: one finished report text in a read-only fixed-pitch view, a button that
// copies it to the clipboard and one that closes the window. Nothing owns it: it frees itself
// when closed, so several may be open at once.
#pragma once

#include <string>

#include <QWidget>

class QCloseEvent;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TReportForm : public QWidget {
    Q_OBJECT

public:
    // Created hidden and without a parent; show() it after SetReportText.
    TReportForm();

    // Replaces the whole content of the view with the 8-bit text.
    void SetReportText(const std::string& text);
    // The view's whole text as 8-bit text.
    std::string ReportText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ButtonCopyClick();
    void ButtonCloseClick();
    // The close action is "free": a closed report window destroys itself.
    void FormClose(QCloseEvent* event);

    QPlainTextEdit* RichEditReport;
    QWidget* PanelButtonContainer;
    QPushButton* ButtonCopy;
    QPushButton* ButtonClose;
};
