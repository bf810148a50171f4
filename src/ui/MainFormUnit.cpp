#include "ui/MainFormUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "challenges/ValValidationKit.h"
#include "framework/UtilsUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "reports/ReportWriterUnit.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/ReportFormUnit.h"

const char* const ResultColumnCaptions[7] = {"Name",       "Alignment", "Category", "Author",
                                             "Validation", "Result",    "Spread"};
const int32_t ResultColumnWeights[kResultColumnCount] = {4, 1, 2, 2, 2, 2, 2, 2};
const char* const ValidationStatusTexts[3] = {"Failed", "Passed", ""};

TResultColumnSet ResultColumnSet(std::initializer_list<int> indexes)
{
    TResultColumnSet set;
    for (int i : indexes)
        set.set(static_cast<size_t>(i));
    return set;
}

TResultColumnSet InitialResultColumns()
{
    return ResultColumnSet({0, 1});
}

TResultColumnSet RunResultColumns()
{
    return ResultColumnSet({0, 1, 4, 5, 7});
}

TResultColumnSet SpreadResultColumns()
{
    return ResultColumnSet({0, 1, 5, 6, 7});
}

namespace {

const char* const kPopupCaptions[kResultColumnCount] = {
    "&Name",       "&Alignment", "&Category", "A&uthor", "&Validation status", "Benchmark &result",
    "Benchmark result s&pread", "&Subbenchmarks"};
const char* const kSaveDialogFilter = "Text and CSV files (*.txt; *.csv)|*.txt; *.csv|All files (*.*)|*.*";
const char* const kNoDisplayMessage =
    "DizEZ: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY); "
    "use the console switches -i, -v, -b, -r or -rv instead\n";

constexpr int kFunctionRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole;
constexpr int kCellCountRole = Qt::UserRole + 1;
// Progress can come thousands of times a second; painting that often would slow the run.
constexpr qint64 kProgressPaintInterval = 40;

TErrorReporter ErrorReporter;

void ReportError(const std::string& message)
{
    if (ErrorReporter) {
        ErrorReporter(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), FromText(message));
}

QFont FormFont()
{
    return QFont(QStringList{"MS Sans Serif", "DejaVu Sans Condensed", "DejaVu Sans", "Sans Serif"}, 8);
}

QPixmap SortMark(bool descending)
{
    QPixmap mark(13, 7);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 96, 96));
    const QPolygonF up{{2.5, 6.5}, {10.5, 6.5}, {6.5, 0.5}};
    const QPolygonF down{{2.5, 0.5}, {10.5, 0.5}, {6.5, 6.5}};
    painter.drawPolygon(descending ? down : up);
    return mark;
}

// "Desc (*.a; *.b)|*.a; *.b|..." as Qt's name filters.
QStringList QtNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype open = description.lastIndexOf('(');
        if (open > 0)
            description = description.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

TZentakChallengeFunction* FunctionOf(const QListWidgetItem* item)
{
    return reinterpret_cast<TZentakChallengeFunction*>(item->data(kFunctionRole).value<quintptr>());
}

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

} // namespace

// A tab strip over one client area shared by all tabs; its children keep their design
// distances to the anchored edges when it is resized.
class TTabControl : public QWidget {
public:
    static constexpr QSize kDesignSize{800, 486};

    explicit TTabControl(QWidget* parent) : QWidget(parent)
    {
        Tabs = new QTabBar(this);
        Tabs->setObjectName("TabControlTabs");
        Tabs->setExpanding(false);
        Tabs->setDrawBase(false);
    }

    QTabBar* Tabs;

    void Place(QWidget* child, QRect design, unsigned anchors)
    {
        Placed.push_back({child, design, anchors});
        Arrange(child, design, anchors);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        Tabs->setGeometry(2, 0, width() - 4, Tabs->sizeHint().height());
        for (const auto& p : Placed)
            Arrange(p.Child, p.Design, p.Anchors);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        const int top = Tabs->sizeHint().height() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
        frame.rect = rect().adjusted(0, top, 0, 0);
        frame.shape = QTabBar::RoundedNorth;
        frame.tabBarSize = Tabs->sizeHint();
        frame.tabBarRect = Tabs->geometry();
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }

private:
    struct TPlaced {
        QWidget* Child;
        QRect Design;
        unsigned Anchors;
    };

    void Arrange(QWidget* child, QRect design, unsigned anchors) const
    {
        const int dx = width() - kDesignSize.width();
        const int dy = height() - kDesignSize.height();
        int x = design.x();
        int y = design.y();
        int w = design.width();
        int h = design.height();
        if (anchors & akRight) {
            if (anchors & akLeft)
                w += dx;
            else
                x += dx;
        }
        if (anchors & akBottom) {
            if (anchors & akTop)
                h += dy;
            else
                y += dy;
        }
        child->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }

    std::vector<TPlaced> Placed;
};

void SetErrorReporter(TErrorReporter reporter)
{
    ErrorReporter = std::move(reporter);
}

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

bool ExecuteSaveFileDialog(QWidget* parent, TSaveDialogRequest& request)
{
    QFileDialog dialog(parent, FromText(request.Title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.Filter));
    std::string suffix = request.DefaultExt;
    if (!suffix.empty() && suffix[0] == '.')
        suffix.erase(0, 1);
    dialog.setDefaultSuffix(QString::fromStdString(suffix));
    dialog.selectFile(QFile::decodeName(request.FileName.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Zentak Benchmark & Validation Utility");
    setFont(FormFont());
    CreateComponents();
    CreateMenu();
    ExecuteSaveDialog = [this](TSaveDialogRequest& request) { return ExecuteSaveFileDialog(this, request); };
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

    PopupMenuResultColumns = new QMenu(this);
    PopupMenuResultColumns->setObjectName("PopupMenuResultColumns");
    for (int i = 0; i < kResultColumnCount; ++i) {
        QAction* item = PopupMenuResultColumns->addAction(kPopupCaptions[i]);
        item->setObjectName(QString("PopupMenuResultColumnsItem%1").arg(i + 1));
        item->setCheckable(true);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] { PopupMenuResultColumnsItemClick(item); });
        PopupMenuResultColumnsItems[i] = item;
    }
    PopupMenuResultColumnsItems[0]->setEnabled(false);

    SortImageList[0] = SortMark(false);
    SortImageList[1] = SortMark(true);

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
    for (const auto& c : clicks)
        connect(c.Button, &QAbstractButton::clicked, this, c.Handler);
    connect(ListViewResults->header(), &QHeaderView::sectionClicked, this, &TMainForm::ListViewResultsColumnClick);
    connect(ListViewResults->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QHeaderView* header = ListViewResults->header();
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
        connect(field, &QAction::triggered, this, handler);
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    QMenu* file = bar->addMenu("&File");
    item(file, MenuItemExit, "MenuItemExit", "&Exit", {}, &TMainForm::MenuItemExitClick);
    QMenu* sub = bar->addMenu("&Subchallenge");
    item(sub, MenuItemSubValidate, "MenuItemSubValidate", "&Validate all", {}, &TMainForm::ButtonValidateAllClick);
    item(sub, MenuItemSubBenchmark, "MenuItemSubBenchmark", "&Benchmark all", {},
         &TMainForm::ButtonBenchmarkAllClick);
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

void TMainForm::Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Exception& e) {
        ReportError(e.Message());
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown failure");
    }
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
    bool authors[std::size(AuthorNames)] = {};
    bool categories[std::size(CategoryNames)] = {};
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
            if (F->Author < std::size(authors))
                authors[F->Author] = true;
            if (F->Category < std::size(categories))
                categories[F->Category] = true;
        }
        // Alphabetical like a sorted list box: letters compared without case.
        std::stable_sort(entries.begin(), entries.end(), [](const QListWidgetItem* a, const QListWidgetItem* b) {
            return a->text().compare(b->text(), Qt::CaseInsensitive) < 0;
        });
        for (QListWidgetItem* entry : entries)
            CheckListBoxFunction->addItem(entry);
    }
    for (size_t i = 0; i < std::size(authors); ++i)
        if (authors[i])
            ComboBoxAuthor->addItem(AuthorNames[i], static_cast<int>(i));
    for (size_t i = 0; i < std::size(categories); ++i)
        if (categories[i])
            ComboBoxCategory->addItem(CategoryNames[i], static_cast<int>(i));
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

// ---- Manager events ----

void TMainForm::HandleBeginBenchmark(TZentakChallengeManager*, TZentakChallenge* Challenge,
                                     TZentakChallengeFunction* Function, int32_t, int32_t)
{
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
    if (Challenge == CurrentChallenge())
        RefreshResults();
}

void TMainForm::HandleStatus(TZentakChallengeManager*, const std::string& Text, bool Busy)
{
    StatusBarText->setText(FromText(Text));
    if (!Busy)
        ProgressBar->setValue(0);
    StatusBarText->repaint();
    ProgressBar->repaint();
}

void TMainForm::HandleBeginValidation(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                                      TZentakChallengeFunction* Function, int32_t Index, int32_t Count)
{
    HandleBeginBenchmark(Sender, Challenge, Function, Index, Count);
}

// ---- Selection handlers ----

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

// ---- Validation and benchmark actions ----

void TMainForm::ValidateListed(bool checkedOnly)
{
    VisibleColumns = RunResultColumns();
    RebuildResultColumns();
    const TZentakChallengeFunctionArray request = ListedFunctions(checkedOnly);
    // A No to All answer cleared the flag for this request only.
    struct TRestoreBreakOnFailure {
        const QCheckBox* Box;
        ~TRestoreBreakOnFailure() { BreakOnFailure = Box->isChecked(); }
    } restore{BreakOnFailCheckBox};
    if (TZentakChallenge* C = CurrentChallenge())
        Manager->ValidateFunctions(C, request);
    CheckListBoxFunction->setCurrentRow(-1);
    CheckListBoxFunction->clearSelection();
}

void TMainForm::RunBenchmarkRequest(const TZentakChallengeFunctionArray& request)
{
    TZentakChallenge* C = CurrentChallenge();
    if (!C)
        return;
    BenchmarkRunning = true;
    try {
        Manager->BenchmarkFunctions(C, request);
    } catch (...) {
        BenchmarkRunning = false;
        throw;
    }
    BenchmarkRunning = false;
    CheckListBoxFunction->setCurrentRow(-1);
    CheckListBoxFunction->clearSelection();
    RefreshResults();
}

void TMainForm::BenchmarkListed(bool checkedOnly)
{
    VisibleColumns = RunResultColumns();
    RebuildResultColumns();
    RunBenchmarkRequest(ListedFunctions(checkedOnly));
}

void TMainForm::ButtonValidateSelClick()
{
    Guarded([this] { ValidateListed(true); });
}

void TMainForm::ButtonValidateAllClick()
{
    Guarded([this] { ValidateListed(false); });
}

void TMainForm::ButtonBenchmarkSelClick()
{
    Guarded([this] { BenchmarkListed(true); });
}

void TMainForm::ButtonBenchmarkAllClick()
{
    Guarded([this] { BenchmarkListed(false); });
}

void TMainForm::ButtonBenchmarkSpreadClick()
{
    Guarded([this] {
        VisibleColumns = SpreadResultColumns();
        RebuildResultColumns();
        const TZentakChallengeFunctionArray list = ListedFunctions(false);
        const size_t n = list.size();
        // Ten passes, alternately forward and backward, so no function always runs first.
        TZentakChallengeFunctionArray request;
        request.reserve(10 * n);
        for (size_t i = 0; i < 10 * n; ++i)
            request.push_back((i / n) % 2 == 0 ? list[i % n] : list[n - 1 - i % n]);
        RunBenchmarkRequest(request);
    });
}

void TMainForm::ForEveryChallenge(void (TMainForm::*action)(bool), bool checkedOnly)
{
    const int remembered = TabControlTabs->currentIndex();
    struct TReturnToTab {
        TMainForm* Form;
        int Tab;
        ~TReturnToTab()
        {
            Form->SelectTab(Tab);
            Form->RefreshChallenge();
        }
    } returnToTab{this, remembered};
    for (int i = 0; i < TabControlTabs->count(); ++i) {
        SelectTab(i);
        RefreshChallenge();
        (this->*action)(checkedOnly);
    }
}

void TMainForm::MenuItemValidateClick()
{
    Guarded([this] { ForEveryChallenge(&TMainForm::ValidateListed, false); });
}

void TMainForm::MenuItemBenchmarkClick()
{
    Guarded([this] { ForEveryChallenge(&TMainForm::BenchmarkListed, false); });
}

void TMainForm::MenuItemExitClick()
{
    QApplication::quit();
}

// ---- Reports ----

void TMainForm::ShowReport(const TZentakChallengeArray& challenges)
{
    // Nobody owns the window: it frees itself when closed.
    auto form = std::make_unique<TReportForm>();
    TReportWriterTextPlain writer;
    Manager->WriteReport(challenges, writer, rkBenchmark);
    form->SetReportText(writer.GetText());
    form->show();
    form.release();
}

void TMainForm::CopyReport(const TZentakChallengeArray& challenges)
{
    TReportWriterTextPlain writer;
    Manager->WriteReport(challenges, writer, rkBenchmark);
    QGuiApplication::clipboard()->setText(FromText(writer.GetText()));
}

void TMainForm::ButtonReportShowClick()
{
    Guarded([this] {
        if (TZentakChallenge* C = CurrentChallenge())
            ShowReport({C});
    });
}

void TMainForm::ButtonReportCopyClick()
{
    Guarded([this] {
        if (TZentakChallenge* C = CurrentChallenge())
            CopyReport({C});
    });
}

void TMainForm::MenuItemReportClick()
{
    Guarded([this] { ShowReport(GetChallenges()); });
}

void TMainForm::MenuItemReportClipboardClick()
{
    Guarded([this] { CopyReport(GetChallenges()); });
}

void TMainForm::SaveReportToFile(const std::string& separator, bool quote, const std::string& extension)
{
    std::string name = "BenchReport";
    for (TZentakChallenge* c : GetChallenges())
        if (Manager->HasResults(c))
            name = c->GetName() + "_" + name;
    TSaveDialogRequest request{"Save report", kSaveDialogFilter, name + "." + extension, "." + extension};
    if (!ExecuteSaveDialog || !ExecuteSaveDialog(request))
        return;
    TReportWriterTextSeparated writer(separator, quote);
    Manager->WriteReport(GetChallenges(), writer, rkBenchmark);
    writer.SaveToFile(request.FileName);
}

void TMainForm::MenuItemReportFileCSVClick()
{
    Guarded([this] { SaveReportToFile(std::string(1, FormatSettings().ListSeparator), true, "csv"); });
}

void TMainForm::MenuItemReportFileTabSeparatedClick()
{
    Guarded([this] { SaveReportToFile("\t", false, "txt"); });
}

// ---- Results list ----

void TMainForm::RebuildResultColumns()
{
    TZentakChallenge* C = CurrentChallenge();
    const int32_t benchmarks = C ? C->BenchmarkCount() : 0;
    int32_t weightSum = 0;
    for (int i = 0; i < 7; ++i)
        if (VisibleColumns[static_cast<size_t>(i)])
            weightSum += ResultColumnWeights[i];
    if (VisibleColumns[7])
        weightSum += benchmarks * ResultColumnWeights[7];
    // The client width less a vertical scroll bar, so the columns fit also when one shows.
    const int clientWidth = ListViewResults->maximumViewportSize().width() -
                            ListViewResults->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListViewResults);
    const int unit = weightSum > 0 ? std::max(clientWidth, 0) / weightSum : 0;

    SortColumn = 0;
    QStringList captions;
    std::vector<int> widths;
    for (int i = 0; i < 7; ++i) {
        if (!VisibleColumns[static_cast<size_t>(i)])
            continue;
        captions << ResultColumnCaptions[i];
        widths.push_back(unit * ResultColumnWeights[i]);
        if (i == 5)
            SortColumn = static_cast<int32_t>(captions.size()) - 1;
    }
    if (VisibleColumns[7]) {
        for (int32_t k = 1; k <= benchmarks; ++k) {
            captions << QString("SubBench %1").arg(k);
            widths.push_back(unit * ResultColumnWeights[7]);
        }
    }
    ListViewResults->setUpdatesEnabled(false);
    ListViewResults->clear();
    ListViewResults->setColumnCount(static_cast<int>(std::max<qsizetype>(captions.size(), 1)));
    ListViewResults->setHeaderLabels(captions);
    for (size_t i = 0; i < widths.size(); ++i)
        ListViewResults->setColumnWidth(static_cast<int>(i), widths[i]);
    ListViewResults->setUpdatesEnabled(true);

    UpdateSortImages();
    RefreshResults();
}

void TMainForm::UpdateSortImages()
{
    QTreeWidgetItem* header = ListViewResults->headerItem();
    for (int i = 0; i < ListViewResults->columnCount(); ++i)
        header->setIcon(i, i == SortColumn ? QIcon(SortImageList[SortDescending ? 1 : 0]) : QIcon());
}

void TMainForm::RefreshResults()
{
    if (BenchmarkRunning)
        return;
    Worst = std::numeric_limits<double>::quiet_NaN();
    TZentakChallenge* C = CurrentChallenge();
    ListViewResults->clear();
    ListViewResults->setUpdatesEnabled(false);
    Manager->Lock();
    struct TEndUpdate {
        TMainForm* Form;
        ~TEndUpdate()
        {
            Form->Manager->Unlock();
            Form->ListViewResults->setUpdatesEnabled(true);
        }
    } endUpdate{this};

    if (C) {
        TZentakChallengeFunctionArray A;
        for (int32_t i = 0; i < C->FunctionCount(); ++i)
            A.push_back(C->GetFunctions(i));
        TZentakChallengeFunctionArray B = A;
        if (VisibleColumns[5] || VisibleColumns[6] || VisibleColumns[7]) {
            for (int32_t i = 0; i < Manager->ResultCount(); ++i) {
                TFunctionResultRec* R = Manager->GetResult(i);
                if (R->Challenge != C)
                    continue;
                AddResultRow(R->Function, R);
                std::erase(A, R->Function);
                std::erase(B, R->Function);
            }
        }
        if (VisibleColumns[4]) {
            for (TZentakChallengeFunction* F : A) {
                if (F->ValidationStatus == vsNotValidated)
                    continue;
                AddResultRow(F, nullptr);
                std::erase(B, F);
            }
        }
        for (TZentakChallengeFunction* F : B)
            AddResultRow(F, nullptr);
    }

    EditSpread->setText(FromText(FormatSpread(Worst)));
    QPalette palette = EditSpread->palette();
    QColor background(255, 255, 255);
    QColor text(0, 0, 0);
    if (!std::isnan(Worst)) {
        background = Worst <= 0.01 ? QColor(0, 128, 0) : QColor(255, 0, 0);
        text = QColor(255, 255, 255);
    }
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    EditSpread->setPalette(palette);
}

void TMainForm::AddResultRow(TZentakChallengeFunction* F, TFunctionResultRec* R)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double score = nan;
    double spread = nan;
    if (R) {
        score = R->Total;
        spread = Manager->GetSpread(R->Challenge, R->Function);
        if (!std::isnan(spread) && (std::isnan(Worst) || Worst < spread))
            Worst = spread;
    }
    std::vector<std::string> cells;
    for (int i = 1; i < kResultColumnCount; ++i) {
        if (!VisibleColumns[static_cast<size_t>(i)])
            continue;
        switch (i) {
        case 1:
            cells.push_back(FormatAlignment(F->Address));
            break;
        case 2:
            cells.push_back(CategoryNames[F->Category]);
            break;
        case 3:
            cells.push_back(AuthorNames[F->Author]);
            break;
        case 4:
            cells.push_back(ValidationStatusTexts[F->ValidationStatus]);
            break;
        case 5:
            cells.push_back(FormatTime(score));
            break;
        case 6:
            cells.push_back(FormatSpread(spread));
            break;
        case 7:
            if (R) {
                for (double x : R->SubResults)
                    cells.push_back(FormatTime(x));
            } else {
                TZentakChallenge* C = CurrentChallenge();
                cells.insert(cells.end(), static_cast<size_t>(C ? C->BenchmarkCount() : 0), std::string());
            }
            break;
        }
    }
    auto* row = new QTreeWidgetItem();
    row->setText(0, FromText(F->Name));
    for (size_t k = 0; k < cells.size(); ++k)
        row->setText(static_cast<int>(k + 1), FromText(cells[k]));
    row->setData(0, kCellCountRole, static_cast<int>(cells.size()));
    ListViewResults->addTopLevelItem(row);
}

int32_t TMainForm::ListViewResultsCompare(QTreeWidgetItem* A, QTreeWidgetItem* B) const
{
    int32_t r = 0;
    if (SortColumn > 0) {
        const bool aLacks = A->data(0, kCellCountRole).toInt() < SortColumn;
        const bool bLacks = B->data(0, kCellCountRole).toInt() < SortColumn;
        if (aLacks)
            r = bLacks ? 0 : -1;
        else if (bLacks)
            r = 1;
        else
            r = CompareNumericOrText(ToText(A->text(SortColumn)), ToText(B->text(SortColumn)));
    }
    if (r == 0)
        r = CompareNumericOrText(ToText(A->text(0)), ToText(B->text(0)));
    if (SortDescending)
        r = -r;
    return r;
}

void TMainForm::SortRows()
{
    std::vector<QTreeWidgetItem*> rows;
    while (ListViewResults->topLevelItemCount() > 0)
        rows.push_back(ListViewResults->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(),
                     [this](QTreeWidgetItem* a, QTreeWidgetItem* b) { return ListViewResultsCompare(a, b) < 0; });
    for (QTreeWidgetItem* row : rows)
        ListViewResults->addTopLevelItem(row);
}

void TMainForm::ListViewResultsColumnClick(int column)
{
    Guarded([this, column] {
        if (column == SortColumn) {
            SortDescending = !SortDescending;
        } else {
            SortColumn = column;
            SortDescending = false;
        }
        UpdateSortImages();
        SortRows();
    });
}

QAction* TMainForm::GetPopupMenuResultColumnsItem(int32_t index) const
{
    if (index < 0 || index >= kResultColumnCount)
        AssertionFailed("TMainForm.GetPopupMenuResultColumnsItem: column index " + std::to_string(index) +
                        " out of bounds");
    return PopupMenuResultColumnsItems[index];
}

int32_t TMainForm::GetPopupMenuResultColumnsItemIndex(QAction* item) const
{
    const int32_t index = item->data().toInt();
    if (index < 0 || index >= kResultColumnCount)
        AssertionFailed("TMainForm.GetPopupMenuResultColumnsItemIndex: column index " + std::to_string(index) +
                        " out of bounds");
    return index;
}

void TMainForm::ListViewResultsColumnRightClick(int, QPoint point)
{
    Guarded([this, point] {
        for (int32_t i = 0; i < kResultColumnCount; ++i)
            GetPopupMenuResultColumnsItem(i)->setChecked(VisibleColumns[static_cast<size_t>(i)]);
        PopupMenuResultColumns->popup(ListViewResults->mapToGlobal(point));
    });
}

void TMainForm::PopupMenuResultColumnsItemClick(QAction* item)
{
    Guarded([this, item] {
        const int32_t index = GetPopupMenuResultColumnsItemIndex(item);
        VisibleColumns.flip(static_cast<size_t>(index));
        RebuildResultColumns();
    });
}

// ---- Window mode ----

namespace {

QtMessageHandler PreviousMessageHandler = nullptr;

// A platform plugin that cannot start ends in a fatal message; say what to do instead.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplayMessage, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (PreviousMessageHandler)
        PreviousMessageHandler(type, context, message);
}

bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

int RunMainWindow(int argc, char** argv)
{
    if (!EnvironmentSet("QT_QPA_PLATFORM") && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    PreviousMessageHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(PreviousMessageHandler);
    QApplication::setApplicationDisplayName("Zentak B&V");
    TMainForm form;
    form.show();
    return application.exec();
}
