// The main window's construction, its tabs and function list, and the manager's events.
#include "ui/MainFormUnit.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/DebugQuestion.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/TabLayout.h"

namespace {

constexpr int kFunctionRole = Qt::UserRole;
// Progress can come thousands of times a second; painting that often would slow the run.
constexpr qint64 kProgressPaintInterval = 40;

TZentakChallengeFunction* FunctionOf(const QListWidgetItem* item)
{
    return reinterpret_cast<TZentakChallengeFunction*>(item->data(kFunctionRole).value<quintptr>());
}

}  // namespace

QRect MainFormGeometry(QSize screen)
{
    int w = screen.width() - 200;
    if (w < 700)
        w = 700;
    if (w > 1000)
        w = 1000;
    const int h = screen.width() > 0 ? screen.height() * w / screen.width() : 0;
    return QRect((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Zentak Benchmark & Validation Utility");
    setFont(FormFont());
    CreateComponents();
    CreateResultColumnsPopup();
    ConnectEvents();
    CreateChart();
    CreateMenu();
    Guarded([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::CreateComponents()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    Panel1 = new QWidget(central);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(29);
    const struct {
        QToolButton** Button;
        const char* Name;
        QStyle::StandardPixmap Picture;
        const char* Hint;
        int Left;
    } speedButtons[] = {
        {&SpeedButton2, "SpeedButton2", QStyle::SP_DialogSaveButton, "Save (tab-separated)", 4},
        {&SpeedButton1, "SpeedButton1", QStyle::SP_FileDialogDetailedView, "Export (CSV)", 36},
        {&SpeedButton3, "SpeedButton3", QStyle::SP_DialogCloseButton, "Exit", 68},
    };
    for (const auto& b : speedButtons) {
        auto* button = new QToolButton(Panel1);
        button->setObjectName(b.Name);
        button->setIcon(style()->standardIcon(b.Picture));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(b.Hint);
        button->setAutoRaise(true);
        button->setGeometry(b.Left, 4, 23, 22);
        *b.Button = button;
    }
    layout->addWidget(Panel1);

    TabControl = new TTabControl(central);
    TabControl->setObjectName("TabControl");
    TabControlTabs = TabControl->Tabs;
    TabControlTabs->addTab("Challenge1");
    // Below this the buttons on the right would be cut off and the lists would vanish.
    TabControl->setMinimumSize(785, 400);
    layout->addWidget(TabControl, 1);

    const unsigned leftBottom = akLeft | akBottom;
    auto label = [&](QLabel*& field, const char* name, const char* caption, int x, int y, unsigned anchors) {
        field = new QLabel(caption, TabControl);
        field->setObjectName(name);
        TabControl->Place(field, QRect(x, y, field->sizeHint().width(), field->sizeHint().height()), anchors);
    };
    auto button = [&](QPushButton*& field, const char* name, const QString& caption, QRect place) {
        field = new QPushButton(caption, TabControl);
        field->setObjectName(name);
        TabControl->Place(field, place, leftBottom);
    };

    // The headings stay with the tops of their lists; everything under the lists follows the
    // bottom edge.
    label(LabelFunctionSelection, "LabelFunctionSelection", "Function selection", 12, 28, akLeft | akTop);
    CheckListBoxFunction = new QListWidget(TabControl);
    CheckListBoxFunction->setObjectName("CheckListBoxFunction");
    TabControl->Place(CheckListBoxFunction, QRect(12, 44, 301, 318), akLeft | akTop | akBottom);

    label(LabelSelectAll, "LabelSelectAll", "(De)select all", 12, 377, leftBottom);
    button(ButtonAllSelect, "ButtonAllSelect", "Select", QRect(200, 369, 57, 25));
    button(ButtonAllDeselect, "ButtonAllDeselect", "Deselect", QRect(259, 369, 57, 25));

    label(LabelCategory, "LabelCategory", "By category", 12, 405, leftBottom);
    ComboBoxCategory = new QComboBox(TabControl);
    ComboBoxCategory->setObjectName("ComboBoxCategory");
    TabControl->Place(ComboBoxCategory, QRect(72, 401, 125, 22), leftBottom);
    button(ButtonCategorySelect, "ButtonCategorySelect", "Select", QRect(200, 400, 57, 25));
    button(ButtonCategoryDeselect, "ButtonCategoryDeselect", "Deselect", QRect(259, 400, 57, 25));

    label(LabelAuthor, "LabelAuthor", "By author", 12, 433, leftBottom);
    ComboBoxAuthor = new QComboBox(TabControl);
    ComboBoxAuthor->setObjectName("ComboBoxAuthor");
    TabControl->Place(ComboBoxAuthor, QRect(72, 429, 125, 22), leftBottom);
    button(ButtonAuthorSelect, "ButtonAuthorSelect", "Select", QRect(200, 431, 57, 25));
    button(ButtonAuthorDeselect, "ButtonAuthorDeselect", "Deselect", QRect(259, 431, 57, 25));

    label(LabelResults, "LabelResults", "Test results", 324, 28, akLeft | akTop);
    ListViewResults = new QTreeWidget(TabControl);
    ListViewResults->setObjectName("ListViewResults");
    ListViewResults->setRootIsDecorated(false);
    ListViewResults->setItemsExpandable(false);
    ListViewResults->setUniformRowHeights(true);
    ListViewResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewResults->setFocusPolicy(Qt::NoFocus);
    ListViewResults->setSortingEnabled(false);
    ListViewResults->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewResults->header()->setSectionsClickable(true);
    ListViewResults->header()->setStretchLastSection(false);
    ListViewResults->header()->setSectionsMovable(false);
    ListViewResults->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    TabControl->Place(ListViewResults, QRect(324, 44, 455, 157), akLeft | akTop | akRight | akBottom);

    label(LabelSpread, "LabelSpread", "Spread:", 324, 208, leftBottom);
    EditSpread = new QLineEdit(TabControl);
    EditSpread->setObjectName("EditSpread");
    EditSpread->setReadOnly(true);
    EditSpread->setFocusPolicy(Qt::NoFocus);
    TabControl->Place(EditSpread, QRect(368, 204, 105, 21), leftBottom);

    label(LabelLog, "LabelLog", "Result log", 324, 234, leftBottom);
    MemoLog = new QPlainTextEdit(TabControl);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Flag lists have no blanks to break at; break them anywhere rather than scroll sideways.
    MemoLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    {
        QPalette palette = MemoLog->palette();
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
        palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
        MemoLog->setPalette(palette);
    }
    TabControl->Place(MemoLog, QRect(324, 250, 455, 112), akLeft | akRight | akBottom);

    button(ButtonValidateSel, "ButtonValidateSel", "Validate selected", QRect(348, 368, 110, 25));
    button(ButtonValidateAll, "ButtonValidateAll", "Validate all", QRect(348, 399, 110, 25));
    BreakOnFailCheckBox = new QCheckBox("Break on Failure", TabControl);
    BreakOnFailCheckBox->setObjectName("BreakOnFailCheckBox");
    BreakOnFailCheckBox->setChecked(false);
    TabControl->Place(BreakOnFailCheckBox, QRect(348, 431, 110, 22), leftBottom);
    button(ButtonBenchmarkSel, "ButtonBenchmarkSel", "Benchmark selected", QRect(504, 368, 110, 25));
    button(ButtonBenchmarkAll, "ButtonBenchmarkAll", "Benchmark all", QRect(504, 399, 110, 25));
    button(ButtonBenchmarkSpread, "ButtonBenchmarkSpread", QString::fromUtf8("Benchmark all 10\u00d7"),
           QRect(504, 431, 110, 25));
    button(ButtonReportShow, "ButtonReportShow", "Show report", QRect(660, 368, 113, 24));
    button(ButtonReportCopy, "ButtonReportCopy", "Report to clipboard", QRect(660, 396, 113, 28));

    ProgressBar = new QProgressBar(central);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setFixedHeight(16);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    layout->addWidget(ProgressBar);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(false);
    StatusBarText = new QLabel(StatusBar);
    StatusBarText->setObjectName("StatusBarText");
    StatusBar->addWidget(StatusBarText, 1);
    setStatusBar(StatusBar);
}

void TMainForm::ConnectEvents()
{
    connect(TabControlTabs, &QTabBar::currentChanged, this, [this] {
        if (!SelectingTabFromCode)
            TabControlChange();
    });
    const struct {
        QAbstractButton* Button;
        void (TMainForm::*Handler)();
    } clicks[] = {
        {ButtonAllSelect, &TMainForm::ButtonAllSelectClick},
        {ButtonAllDeselect, &TMainForm::ButtonAllDeselectClick},
        {ButtonCategorySelect, &TMainForm::ButtonCategorySelectClick},
        {ButtonCategoryDeselect, &TMainForm::ButtonCategoryDeselectClick},
        {ButtonAuthorSelect, &TMainForm::ButtonAuthorSelectClick},
        {ButtonAuthorDeselect, &TMainForm::ButtonAuthorDeselectClick},
        {ButtonValidateSel, &TMainForm::ButtonValidateSelClick},
        {ButtonValidateAll, &TMainForm::ButtonValidateAllClick},
        {ButtonBenchmarkSel, &TMainForm::ButtonBenchmarkSelClick},
        {ButtonBenchmarkAll, &TMainForm::ButtonBenchmarkAllClick},
        {ButtonBenchmarkSpread, &TMainForm::ButtonBenchmarkSpreadClick},
        {BreakOnFailCheckBox, &TMainForm::BreakOnFailCheckBoxClick},
        {ButtonReportShow, &TMainForm::ButtonReportShowClick},
        {ButtonReportCopy, &TMainForm::ButtonReportCopyClick},
        {SpeedButton1, &TMainForm::MenuItemReportFileCSVClick},
        {SpeedButton2, &TMainForm::MenuItemReportFileTabSeparatedClick},
        {SpeedButton3, &TMainForm::MenuItemExitClick},
    };
    for (const auto& click : clicks)
        connect(click.Button, &QAbstractButton::clicked, this, [this, handler = click.Handler] { (this->*handler)(); });
    QHeaderView* header = ListViewResults->header();
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ListViewResultsColumnClick(column); });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        const int column = header->logicalIndexAt(pos);
        if (column >= 0)
            ListViewResultsColumnRightClick(column, header->mapTo(ListViewResults, pos));
    });
}

void TMainForm::CreateMenu()
{
    auto item = [this](QMenu* menu, QAction*& field, const char* name, const char* caption, QKeySequence shortcut,
                       void (TMainForm::*handler)()) {
        field = menu->addAction(caption);
        field->setObjectName(name);
        if (!shortcut.isEmpty())
            field->setShortcut(shortcut);
        connect(field, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    QMenu* file = bar->addMenu("&File");
    item(file, MenuItemLoadCandidates, "MenuItemLoadCandidates", "&Load candidates...", {},
         &TMainForm::MenuItemLoadCandidatesClick);
    item(file, MenuItemExit, "MenuItemExit", "&Exit", {}, &TMainForm::MenuItemExitClick);
    QMenu* sub = bar->addMenu("&Subchallenge");
    item(sub, MenuItemSubValidate, "MenuItemSubValidate", "&Validate all", {}, &TMainForm::ButtonValidateAllClick);
    item(sub, MenuItemSubBenchmark, "MenuItemSubBenchmark", "&Benchmark all", {}, &TMainForm::ButtonBenchmarkAllClick);
    QMenu* global = bar->addMenu("&Global");
    item(global, MenuItemValidate, "MenuItemValidate", "&Validate all", QKeySequence(Qt::CTRL | Qt::Key_V),
         &TMainForm::MenuItemValidateClick);
    item(global, MenuItemBenchmark, "MenuItemBenchmark", "&Benchmark all", QKeySequence(Qt::CTRL | Qt::Key_B),
         &TMainForm::MenuItemBenchmarkClick);
    item(global, MenuItemReport, "MenuItemReport", "&Report", QKeySequence(Qt::CTRL | Qt::Key_R),
         &TMainForm::MenuItemReportClick);
    item(global, MenuItemReportClipboard, "MenuItemReportClipboard", "Report to &Clipboard",
         QKeySequence(Qt::CTRL | Qt::Key_L), &TMainForm::MenuItemReportClipboardClick);
    QMenu* reportFile = global->addMenu("Report to &File");
    reportFile->menuAction()->setObjectName("MenuItemReportFile");
    item(reportFile, MenuItemReportFileCSV, "MenuItemReportFileCSV", "&CSV", QKeySequence(Qt::CTRL | Qt::Key_S),
         &TMainForm::MenuItemReportFileCSVClick);
    item(reportFile, MenuItemReportFileTabSeparated, "MenuItemReportFileTabSeparated", "&Tab separated", {},
         &TMainForm::MenuItemReportFileTabSeparatedClick);
}

void TMainForm::FormCreate()
{
    Manager = std::make_unique<TZentakChallengeManager>();
    Manager->OnBeginBenchmark = [this](auto... a) { HandleBeginBenchmark(a...); };
    Manager->OnMessage = [this](auto... a) { HandleMessage(a...); };
    Manager->OnProgress = [this](auto... a) { HandleProgress(a...); };
    Manager->OnResultsChanged = [this](auto... a) { HandleResultsChanged(a...); };
    Manager->OnStatus = [this](auto... a) { HandleStatus(a...); };
    Manager->OnBeginValidation = [this](auto... a) { HandleBeginValidation(a...); };

    // The debug offer of a failed check: a modal error box over this window.
    SetDebugQuestion([this](const std::string& text) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), FromText(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll, this);
        box.setObjectName("DebugQuestionBox");
        switch (box.exec()) {
        case QMessageBox::Yes:
            return TDebugAnswer::Yes;
        case QMessageBox::NoToAll:
            return TDebugAnswer::NoToAll;
        default:
            return TDebugAnswer::No;
        }
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect place = MainFormGeometry(screen->size());
        resize(place.size());
        move(place.topLeft());
    }

    VisibleColumns = InitialResultColumns();

    SelectTab(-1);
    SelectingTabFromCode = true;
    while (TabControlTabs->count() > 0)
        TabControlTabs->removeTab(0);
    for (TZentakChallenge* c : GetChallenges())
        TabControlTabs->addTab(FromText(c->GetName() + " (v " + c->GetVersion() + ")"));
    SelectingTabFromCode = false;
    SelectTab(0);

    RefreshChallenge();

    const struct {
        const char* Caption;
        std::string (*Text)();
    } logLines[] = {
        {"Compiler Used: ", &GetCompilerName},     {"Compile Flags: ", &GetCompileFlags},
        {"CPU type: ", &GetCPUDescription},        {"Windows Version: ", &GetWindowsVersion},
        {"Program Version: ", &GetProgramVersion},
    };
    for (const auto& line : logLines)
        MemoLog->appendPlainText(FromText(line.Caption + line.Text()));
}

void TMainForm::FormDestroy()
{
    SetDebugQuestion(nullptr);
    // The manager's events call back into widgets that are about to go.
    Manager.reset();
}

// ---- Tabs and function list ----

TZentakChallenge* TMainForm::CurrentChallenge() const
{
    const TZentakChallengeArray challenges = GetChallenges();
    const int index = TabControlTabs->currentIndex();
    if (index < 0 || index >= static_cast<int>(challenges.size()))
        return nullptr;
    return challenges[static_cast<size_t>(index)];
}

void TMainForm::SelectTab(int index)
{
    SelectingTabFromCode = true;
    TabControlTabs->setCurrentIndex(index);
    SelectingTabFromCode = false;
}

void TMainForm::RefreshChallenge()
{
    TZentakChallenge* C = CurrentChallenge();
    CheckListBoxFunction->clear();
    ComboBoxAuthor->clear();
    ComboBoxCategory->clear();
    std::vector<bool> authors(static_cast<size_t>(AuthorCount()));
    std::vector<bool> categories(static_cast<size_t>(CategoryCount()));
    if (C) {
        std::vector<QListWidgetItem*> entries;
        for (int32_t i = 0; i < C->FunctionCount(); ++i) {
            TZentakChallengeFunction* F = C->GetFunctions(i);
            std::string text = F->Name;
            if (!F->Description.empty())
                text += " - " + F->Description;
            auto* entry = new QListWidgetItem(FromText(text));
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(Qt::Unchecked);
            entry->setData(kFunctionRole, QVariant::fromValue(reinterpret_cast<quintptr>(F)));
            entries.push_back(entry);
            if (F->Author < authors.size())
                authors[F->Author] = true;
            if (F->Category < categories.size())
                categories[F->Category] = true;
        }
        // Alphabetical like a sorted list box: letters compared without case.
        std::stable_sort(entries.begin(), entries.end(), [](const QListWidgetItem* a, const QListWidgetItem* b) {
            return a->text().compare(b->text(), Qt::CaseInsensitive) < 0;
        });
        for (QListWidgetItem* entry : entries)
            CheckListBoxFunction->addItem(entry);
    }
    for (size_t i = 0; i < authors.size(); ++i)
        if (authors[i])
            ComboBoxAuthor->addItem(FromText(AuthorName(static_cast<int32_t>(i))), static_cast<int>(i));
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i])
            ComboBoxCategory->addItem(FromText(CategoryName(static_cast<int32_t>(i))), static_cast<int>(i));
    ComboBoxAuthor->setCurrentIndex(ComboBoxAuthor->count() > 0 ? 0 : -1);
    ComboBoxCategory->setCurrentIndex(ComboBoxCategory->count() > 0 ? 0 : -1);

    RebuildResultColumns();

    if (C)
        setWindowTitle(FromText(C->GetName() + " B&V for Zentak version " + C->GetVersion()));
}

void TMainForm::CheckWhere(const std::function<bool(const TZentakChallengeFunction&)>& match, bool checked)
{
    for (int i = 0; i < CheckListBoxFunction->count(); ++i) {
        QListWidgetItem* entry = CheckListBoxFunction->item(i);
        if (match(*FunctionOf(entry)))
            entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TMainForm::CheckAll(bool checked)
{
    CheckWhere([](const TZentakChallengeFunction&) { return true; }, checked);
}

void TMainForm::CheckByAuthor(bool checked)
{
    if (ComboBoxAuthor->currentIndex() < 0)
        return;
    const int author = ComboBoxAuthor->currentData().toInt();
    CheckWhere([author](const TZentakChallengeFunction& F) { return F.Author == author; }, checked);
}

void TMainForm::CheckByCategory(bool checked)
{
    if (ComboBoxCategory->currentIndex() < 0)
        return;
    const int category = ComboBoxCategory->currentData().toInt();
    CheckWhere([category](const TZentakChallengeFunction& F) { return F.Category == category; }, checked);
}

TZentakChallengeFunctionArray TMainForm::ListedFunctions(bool checkedOnly) const
{
    TZentakChallengeFunctionArray request;
    for (int i = 0; i < CheckListBoxFunction->count(); ++i) {
        const QListWidgetItem* entry = CheckListBoxFunction->item(i);
        if (!checkedOnly || entry->checkState() == Qt::Checked)
            request.push_back(FunctionOf(entry));
    }
    return request;
}

void TMainForm::TabControlChange()
{
    Guarded([this] { RefreshChallenge(); });
}

void TMainForm::ButtonAllSelectClick()
{
    Guarded([this] { CheckAll(true); });
}

void TMainForm::ButtonAllDeselectClick()
{
    Guarded([this] { CheckAll(false); });
}

void TMainForm::ButtonCategorySelectClick()
{
    Guarded([this] { CheckByCategory(true); });
}

void TMainForm::ButtonCategoryDeselectClick()
{
    Guarded([this] { CheckByCategory(false); });
}

void TMainForm::ButtonAuthorSelectClick()
{
    Guarded([this] { CheckByAuthor(true); });
}

void TMainForm::ButtonAuthorDeselectClick()
{
    Guarded([this] { CheckByAuthor(false); });
}

void TMainForm::BreakOnFailCheckBoxClick()
{
    BreakOnFailure = BreakOnFailCheckBox->isChecked();
}

// ---- Manager events ----

void TMainForm::HandleBeginBenchmark(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                                     TZentakChallengeFunction* Function, int32_t Index, int32_t Count)
{
    // A worker sends no progress of its benchmark: the bar counts the functions of the request.
    if (BenchmarkRunning && RequestWideProgress)
        HandleProgress(Sender, Index, Count);
    if (Challenge != CurrentChallenge())
        return;
    for (int i = 0; i < CheckListBoxFunction->count(); ++i) {
        if (FunctionOf(CheckListBoxFunction->item(i)) == Function) {
            CheckListBoxFunction->setCurrentRow(i);
            return;
        }
    }
}

void TMainForm::HandleMessage(TZentakChallengeManager*, const std::string& Text)
{
    MemoLog->appendPlainText(FromText(Text));
}

void TMainForm::HandleProgress(TZentakChallengeManager*, int32_t Position, int32_t Max)
{
    ProgressBar->setMaximum(std::max(Max, 1));
    ProgressBar->setValue(std::clamp(Position, 0, std::max(Max, 1)));
    // The run holds the message loop, so the window paints only when told to.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (LastProgressPaint < 0 || now - LastProgressPaint >= kProgressPaintInterval || Position >= Max) {
        LastProgressPaint = now;
        repaint();
    }
}

void TMainForm::HandleResultsChanged(TZentakChallengeManager*, TZentakChallenge* Challenge)
{
    if (Challenge == CurrentChallenge()) {
        RefreshResults();
        // The list waits for the end of a benchmark action; the chart follows every run.
        if (BenchmarkRunning)
            RefreshChart();
    }
}

void TMainForm::HandleStatus(TZentakChallengeManager*, const std::string& Text, bool Busy)
{
    StatusBarText->setText(FromText(Text));
    if (!Busy && !RequestWideProgress)
        ProgressBar->setValue(0);
    StatusBarText->repaint();
    ProgressBar->repaint();
}

void TMainForm::HandleBeginValidation(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                                      TZentakChallengeFunction* Function, int32_t Index, int32_t Count)
{
    HandleBeginBenchmark(Sender, Challenge, Function, Index, Count);
}
