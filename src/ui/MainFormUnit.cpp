// The main window's building and wiring, its tabs and function list, the manager's events, and
// the handlers that call into the results list and the run controller.
#include "ui/MainFormUnit.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/DebugQuestion.h"
#include "platform/Exceptions.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/ErrorReporting.h"
#include "ui/LogText.h"
#include "ui/MainFormLayout.h"
#include "ui/QtText.h"
#include "ui/SaveDialog.h"
#include "ui/TabLayout.h"

using namespace MainFormLayout;

namespace {

// The role under which a list entry keeps its function's address. RefreshChallenge writes it and
// FunctionOf reads it; both must agree on the integer type, quintptr.
constexpr int kFunctionRole = Qt::UserRole;
// Progress can come thousands of times a second; painting that often would slow the run.
constexpr qint64 kProgressPaintInterval = 40;

// Turns the stored integer back into the pointer. The entry does not own the function or keep it
// alive, so the result is good only while the function stays registered.
TZentakChallengeFunction* FunctionOf(const QListWidgetItem* item)
{
    return reinterpret_cast<TZentakChallengeFunction*>(item->data(kFunctionRole).value<quintptr>());
}

// The labels, the check box and the buttons follow the left and bottom edges.
constexpr unsigned kLeftBottom = akLeft | akBottom;

// The label is sized by its own caption, so a caller gives just the top left corner. It belongs to
// the tab control as its Qt parent.
QLabel* AddLabel(TTabControl* tabs, const char* name, const char* caption, QPoint place, unsigned anchors)
{
    auto* label = new QLabel(caption, tabs);
    label->setObjectName(name);
    tabs->Place(label, QRect(place, label->sizeHint()), anchors);
    return label;
}

QPushButton* AddButton(TTabControl* tabs, const char* name, const QString& caption, QRect place)
{
    auto* button = new QPushButton(caption, tabs);
    button->setObjectName(name);
    tabs->Place(button, place, kLeftBottom);
    return button;
}

// Every function of every challenge, in registration order.
std::vector<TZentakChallengeFunction*> RegisteredFunctions()
{
    // MenuItemLoadCandidatesClick takes one such list before a load and one after it; the
    // difference is what the library added.
    std::vector<TZentakChallengeFunction*> functions;
    for (TZentakChallenge* c : GetChallenges())
        for (int32_t i = 0; i < c->FunctionCount(); ++i)
            functions.push_back(c->GetFunctions(i));
    return functions;
}

// Loaded candidate library "/x/a.so": 2 functions (ValLong_A, ValInt64_A)
std::string LoadedLibraryLine(const std::string& file, const std::vector<TZentakChallengeFunction*>& before,
                              const std::vector<TZentakChallengeFunction*>& after)
{
    // A function is new when its address is in the second list and not in the first. Comparing
    // addresses instead of names means that a new function which shares a name with an old one is
    // still counted.
    std::string names;
    size_t count = 0;
    for (const TZentakChallengeFunction* f : after) {
        if (std::find(before.begin(), before.end(), f) != before.end())
            continue;
        // The count is tested before it is raised, so the first name gets no comma and each later
        // one does.
        names += (count++ > 0 ? ", " : "") + f->Name;
    }
    std::string line = "Loaded candidate library \"" + file + "\": ";
    if (count == 0)
        return line + "no new functions";
    return line + std::to_string(count) + (count == 1 ? " function (" : " functions (") + names + ")";
}

}  // namespace

// The window is 200 pixels narrower than the screen, held between 700 and 1000, has the screen's
// proportions and is centred. A screen of 1024 x 768 gives a width of 824, a height of 768 * 824 /
// 1024 = 618 and the corner (100, 75). At 1920 x 1080 the width stops at 1000 and the height is
// 562.
QRect MainFormGeometry(QSize screen)
{
    int w = screen.width() - 200;
    if (w < 700)
        w = 700;
    if (w > 1000)
        w = 1000;
    // Multiplied before dividing, since the quotient of the integers alone would lose the
    // fraction. A screen without width would divide by zero and gets height 0 instead.
    const int h = screen.width() > 0 ? screen.height() * w / screen.width() : 0;
    return QRect((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
}

// The order of the steps matters. Widgets come first, then the controllers that are given pointers
// to them, then the connections, and at the end FormCreate, which makes the manager and fills
// everything in.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Zentak Benchmark & Validation Utility");
    // Comes before the controls because AddLabel measures a caption as soon as it places it, and
    // child widgets inherit the form's font.
    setFont(FormFont());
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    CreateToolBar(layout);
    CreateTabControl(layout);
    CreateStatusBar(layout);
    // Needs the tab control's widgets, the progress bar and the status text, because it copies
    // their pointers. ConnectEvents in turn needs the results controller for the entries of its
    // column menu.
    CreateControllers();
    // Must stay ahead of CreateChart. Both connect to a click on the list's header, and Qt calls
    // handlers in the order in which they were connected, so the new sort is set before the chart
    // is redrawn by it.
    ConnectEvents();
    CreateChart();
    CreateMenus();
    // A failure while filling the window is reported, and the constructor still completes.
    Guarded([this] { FormCreate(); });
}

// The widgets are still there at this point; Qt deletes the children later, in the base class.
// FormDestroy can therefore cut the callbacks before anything they touch is gone.
TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::CreateToolBar(QBoxLayout* layout)
{
    auto* panel = new QWidget(centralWidget());
    panel->setObjectName("Panel1");
    panel->setFixedHeight(kToolBarHeight);
    // Button points at the form's field to be filled. The order of the rows is the order on the
    // bar, so SpeedButton2 stands leftmost.
    const struct {
        QToolButton** Button;
        const char* Name;
        QStyle::StandardPixmap Picture;
        const char* Hint;
    } speedButtons[] = {
        {&SpeedButton2, "SpeedButton2", QStyle::SP_DialogSaveButton, "Save (tab-separated)"},
        {&SpeedButton1, "SpeedButton1", QStyle::SP_FileDialogDetailedView, "Export (CSV)"},
        {&SpeedButton3, "SpeedButton3", QStyle::SP_DialogCloseButton, "Exit"},
    };
    // The buttons start at 4, 36 and 68; with a width of 23 that leaves 9 pixels between
    // neighbours.
    int left = kSpeedButtonLeft;
    for (const auto& b : speedButtons) {
        auto* button = new QToolButton(panel);
        button->setObjectName(b.Name);
        button->setIcon(style()->standardIcon(b.Picture));
        button->setIconSize(kSpeedButtonIconSize);
        button->setToolTip(b.Hint);
        button->setAutoRaise(true);
        button->setGeometry(QRect(QPoint(left, kSpeedButtonTop), kSpeedButtonSize));
        *b.Button = button;
        left += kSpeedButtonStep;
    }
    layout->addWidget(panel);
}

void TMainForm::CreateTabControl(QBoxLayout* layout)
{
    TabControl = new TTabControl(centralWidget());
    TabControl->setObjectName("TabControl");
    TabControlTabs = TabControl->Tabs;
    // Holds the place until FormCreate removes it and adds one tab for each challenge. Nothing
    // listens to tab changes yet.
    TabControlTabs->addTab("Challenge1");
    TabControl->setMinimumSize(kTabControlMinimum);
    // The stretch factor gives the tab control the height that the bars of fixed height leave
    // over.
    layout->addWidget(TabControl, 1);
    CreateFunctionSelection();
    CreateResultsArea();
    CreateActionButtons();
}

void TMainForm::CreateFunctionSelection()
{
    // The heading stays with the top of its list; everything under the list follows the bottom
    // edge.
    AddLabel(TabControl, "LabelFunctionSelection", "Function selection", QPoint(kFunctionList.left(), kHeadingTop),
             akLeft | akTop);
    // Anchored at the top and bottom but not on the right: the list grows in height with the
    // window and keeps its width.
    CheckListBoxFunction = new QListWidget(TabControl);
    CheckListBoxFunction->setObjectName("CheckListBoxFunction");
    TabControl->Place(CheckListBoxFunction, kFunctionList, akLeft | akTop | akBottom);

    // One row for each way of selecting. Combo, Select and Deselect point at the form's fields
    // that the loop below fills; a null Combo marks the row without a drop-down list, whose
    // ComboName and ComboTop are then not used.
    const struct {
        const char* LabelName;
        const char* Caption;
        int LabelTop;
        QComboBox** Combo;
        const char* ComboName;
        int ComboTop;
        QPushButton** Select;
        QPushButton** Deselect;
        const char* SelectName;
        const char* DeselectName;
        int ButtonTop;
    } rows[] = {
        {"LabelSelectAll", "(De)select all", 377, nullptr, nullptr, 0, &ButtonAllSelect, &ButtonAllDeselect,
         "ButtonAllSelect", "ButtonAllDeselect", 369},
        {"LabelCategory", "By category", 405, &ComboBoxCategory, "ComboBoxCategory", 401, &ButtonCategorySelect,
         &ButtonCategoryDeselect, "ButtonCategorySelect", "ButtonCategoryDeselect", 400},
        {"LabelAuthor", "By author", 433, &ComboBoxAuthor, "ComboBoxAuthor", 429, &ButtonAuthorSelect,
         &ButtonAuthorDeselect, "ButtonAuthorSelect", "ButtonAuthorDeselect", 431},
    };
    for (const auto& row : rows) {
        AddLabel(TabControl, row.LabelName, row.Caption, QPoint(kSelectionLabelLeft, row.LabelTop), kLeftBottom);
        // The row for all functions has nothing to choose from, so it gets a label and two
        // buttons.
        if (row.Combo) {
            auto* combo = new QComboBox(TabControl);
            combo->setObjectName(row.ComboName);
            TabControl->Place(combo, QRect(QPoint(kSelectionComboLeft, row.ComboTop), kSelectionComboSize),
                              kLeftBottom);
            *row.Combo = combo;
        }
        *row.Select = AddButton(TabControl, row.SelectName, "Select",
                                QRect(QPoint(kSelectButtonLeft, row.ButtonTop), kSelectButtonSize));
        *row.Deselect = AddButton(TabControl, row.DeselectName, "Deselect",
                                  QRect(QPoint(kDeselectButtonLeft, row.ButtonTop), kSelectButtonSize));
    }
}

void TMainForm::CreateResultsArea()
{
    AddLabel(TabControl, "LabelResults", "Test results", QPoint(kResultsList.left(), kHeadingTop), akLeft | akTop);
    ListViewResults = new QTreeWidget(TabControl);
    ListViewResults->setObjectName("ListViewResults");
    ListViewResults->setRootIsDecorated(false);
    ListViewResults->setItemsExpandable(false);
    ListViewResults->setUniformRowHeights(true);
    ListViewResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewResults->setFocusPolicy(Qt::NoFocus);
    // A click on a heading goes to the results controller, which sorts. Qt's own sorting would
    // react to the same click and reorder the rows by their text.
    ListViewResults->setSortingEnabled(false);
    ListViewResults->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewResults->header()->setSectionsClickable(true);
    ListViewResults->header()->setStretchLastSection(false);
    ListViewResults->header()->setSectionsMovable(false);
    // Makes a right click on the headings arrive as a signal, which ConnectEvents uses to open the
    // menu of columns.
    ListViewResults->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    TabControl->Place(ListViewResults, kResultsList, akLeft | akTop | akRight | akBottom);

    LabelSpread =
        AddLabel(TabControl, "LabelSpread", "Spread:", QPoint(kResultsList.left(), kSpreadLabelTop), kLeftBottom);
    EditSpread = new QLineEdit(TabControl);
    EditSpread->setObjectName("EditSpread");
    // The text is set by the program and not typed in; without focus the field is also passed over
    // by the Tab key.
    EditSpread->setReadOnly(true);
    EditSpread->setFocusPolicy(Qt::NoFocus);
    TabControl->Place(EditSpread, kSpreadEdit, kLeftBottom);

    LabelLog = AddLabel(TabControl, "LabelLog", "Result log", QPoint(kResultsLog.left(), kLogLabelTop), kLeftBottom);
    MemoLog = new QPlainTextEdit(TabControl);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Flag lists have no blanks to break at; break them anywhere rather than scroll sideways.
    MemoLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Changes a copy and sets it back, so the remaining colours of the log stay as they were.
    // Ground and text are both taken from the tool tip's colours, so that they fit each other in a
    // dark theme as well.
    QPalette palette = MemoLog->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
    MemoLog->setPalette(palette);
    // Without a top anchor the log keeps its height and moves with the bottom edge; the list above
    // it takes the added space.
    TabControl->Place(MemoLog, kResultsLog, akLeft | akRight | akBottom);
}

void TMainForm::CreateActionButtons()
{
    // The row is an index into kActionRowTops, so 0 to 2 are valid and stand for the tops 368, 399
    // and 431.
    auto action = [this](const char* name, const QString& caption, int left, int row) {
        return AddButton(TabControl, name, caption, QRect(QPoint(left, kActionRowTops[row]), kActionButtonSize));
    };
    ButtonValidateSel = action("ButtonValidateSel", "Validate selected", kValidateColumnLeft, 0);
    ButtonValidateAll = action("ButtonValidateAll", "Validate all", kValidateColumnLeft, 1);
    // Unchecked at the start. Its click handler copies the state to BreakOnFailure, and
    // HandleStatus reads the box itself.
    BreakOnFailCheckBox = new QCheckBox("Break on Failure", TabControl);
    BreakOnFailCheckBox->setObjectName("BreakOnFailCheckBox");
    BreakOnFailCheckBox->setChecked(false);
    TabControl->Place(
        BreakOnFailCheckBox,
        QRect(QPoint(kValidateColumnLeft, kActionRowTops[2]), QSize(kActionButtonSize.width(), kCheckBoxHeight)),
        kLeftBottom);
    ButtonBenchmarkSel = action("ButtonBenchmarkSel", "Benchmark selected", kBenchmarkColumnLeft, 0);
    ButtonBenchmarkAll = action("ButtonBenchmarkAll", "Benchmark all", kBenchmarkColumnLeft, 1);
    ButtonBenchmarkSpread =
        action("ButtonBenchmarkSpread", QString::fromUtf8("Benchmark all 10\u00d7"), kBenchmarkColumnLeft, 2);
    ButtonReportShow = AddButton(TabControl, "ButtonReportShow", "Show report", kReportShowButton);
    ButtonReportCopy = AddButton(TabControl, "ButtonReportCopy", "Report to clipboard", kReportCopyButton);
    // Beside the specified buttons: validation against the exact models, under the validation
    // column, and Stop in the free row of the report column.
    ButtonValidateBeyond =
        AddButton(TabControl, "ButtonValidateBeyond", "Validate beyond the tables", kValidateBeyondButton);
    ButtonValidateBeyond->setToolTip("The checked functions against their challenge's exact model on generated "
                                     "texts (the console's -vx)");
    ButtonStop = AddButton(TabControl, "ButtonStop", "Stop", kStopButton);
    ButtonStop->setToolTip("Stops the running request; what it finished is kept");
    // Nothing runs yet. From here on SetRunState switches the button, together with the menu's
    // Stop.
    ButtonStop->setEnabled(false);
}

void TMainForm::CreateStatusBar(QBoxLayout* layout)
{
    ProgressBar = new QProgressBar(centralWidget());
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setFixedHeight(kProgressBarHeight);
    ProgressBar->setTextVisible(false);
    // Just a starting range: HandleProgress sets the maximum anew with each report.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    layout->addWidget(ProgressBar);

    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar");
    bar->setFixedHeight(kStatusBarHeight);
    bar->setSizeGripEnabled(false);
    StatusBarText = new QLabel(bar);
    StatusBarText->setObjectName("StatusBarText");
    bar->addWidget(StatusBarText, 1);
    // Beside the status line while a run holds this process (Break on Failure): the running
    // step must return before a Stop or a close is seen.
    StatusBarRunNote = new QLabel("In this process: Stop and close wait for the running step", bar);
    StatusBarRunNote->setObjectName("StatusBarRunNote");
    StatusBarRunNote->setVisible(false);
    bar->addPermanentWidget(StatusBarRunNote);
    setStatusBar(bar);
}

// Connects the two controllers with the window through pointers and callbacks. The callbacks look
// up the current state when they are called, so they may refer to objects that are made later,
// such as the manager.
void TMainForm::CreateControllers()
{
    // Made before the run controller, which is given a pointer to it. For that reason the second
    // callback tests Runs first: until the end of this method there is none, and the answer is
    // then that no benchmark is running.
    Results = new TResultsListController(ListViewResults, EditSpread, this,
                                         {[this] { return CurrentChallenge(); },
                                          [this] { return Runs && Runs->BenchmarkRunning(); },
                                          [this] {
                                              RefreshChart();
                                              RefreshSummary();
                                          }});
    TRunWindow parts;
    parts.Form = this;
    parts.Tabs = TabControlTabs;
    parts.FunctionList = CheckListBoxFunction;
    parts.BreakOnFailBox = BreakOnFailCheckBox;
    parts.Progress = ProgressBar;
    parts.StatusText = StatusBarText;
    // The run controller and the form share this one results controller.
    parts.Results = Results;
    parts.CurrentChallenge = [this] { return CurrentChallenge(); };
    parts.ListedFunctions = [this](bool checkedOnly) { return ListedFunctions(checkedOnly); };
    // SelectTab keeps the tab's change handler quiet, so the refresh that a click on the tab
    // brings has to be called here.
    parts.ShowTab = [this](int tab) {
        SelectTab(tab);
        RefreshChallenge();
    };
    // Manager is still null here. The lambda reads it at the time of the call, when FormCreate has
    // made it.
    parts.Log = [this](const std::string& line) { HandleMessage(Manager.get(), line); };
    parts.RunStateChanged = [this](bool running) { SetRunState(running); };
    parts.ShowFindings = [this] { ShowResultsView(rvSummary); };
    // Moved, because the callbacks and pointers are of no more use here.
    Runs = std::make_unique<TRunController>(std::move(parts));
}

void TMainForm::ConnectEvents()
{
    // A change made by the user refreshes the window. Code that moves the tab raises the flag and
    // does its own refresh, so the lists are not rebuilt twice or halfway through a change.
    connect(TabControlTabs, &QTabBar::currentChanged, this, [this] {
        if (!SelectingTabFromCode)
            TabControlChange();
    });
    // All buttons go through this one table. Several handlers are shared with menu entries, such
    // as the two file reports and Stop, so a button and its menu entry cannot drift apart.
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
        {ButtonValidateBeyond, &TMainForm::ButtonValidateBeyondClick},
        {ButtonStop, &TMainForm::MenuItemStopClick},
        {BreakOnFailCheckBox, &TMainForm::BreakOnFailCheckBoxClick},
        {ButtonReportShow, &TMainForm::ButtonReportShowClick},
        {ButtonReportCopy, &TMainForm::ButtonReportCopyClick},
        {SpeedButton1, &TMainForm::MenuItemReportFileCSVClick},
        {SpeedButton2, &TMainForm::MenuItemReportFileTabSeparatedClick},
        {SpeedButton3, &TMainForm::MenuItemExitClick},
    };
    // The handler is copied into the lambda, because the table is a local variable and is gone
    // when the first click comes.
    for (const auto& click : clicks)
        connect(click.Button, &QAbstractButton::clicked, this, [this, handler = click.Handler] { (this->*handler)(); });
    QHeaderView* header = ListViewResults->header();
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ListViewResultsColumnClick(column); });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // The position is in the header's coordinates, which is what logicalIndexAt expects; right
        // of the last column it returns -1 and no menu opens. The popup gets the point converted
        // to the list's coordinates.
        const int column = header->logicalIndexAt(pos);
        if (column >= 0)
            ListViewResultsColumnRightClick(column, header->mapTo(ListViewResults, pos));
    });
    // Each result column has an entry in the popup menu. The lambda captures the entry itself, so
    // one handler serves them all.
    for (int32_t i = 0; i < kResultColumnCount; ++i) {
        QAction* item = Results->GetPopupMenuResultColumnsItem(i);
        connect(item, &QAction::triggered, this, [this, item] { PopupMenuResultColumnsItemClick(item); });
    }
}

void TMainForm::CreateMenus()
{
    // Makes one menu entry and connects it. The object name has a use beyond tests: SetRunState
    // finds the entries by it, so a name changed here must be changed there too.
    auto item = [this](QMenu* menu, const char* name, const char* caption, QKeySequence shortcut,
                       void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    QMenu* file = bar->addMenu("&File");
    item(file, "MenuItemLoadCandidates", "&Load candidates...", {}, &TMainForm::MenuItemLoadCandidatesClick);
    item(file, "MenuItemSaveResultsJson", "Save results as &JSON...", {}, &TMainForm::MenuItemSaveResultsJsonClick);
    item(file, "MenuItemSaveResultsPage", "Save results &page...", {}, &TMainForm::MenuItemSaveResultsPageClick);
    item(file, "MenuItemExit", "&Exit", {}, &TMainForm::MenuItemExitClick);
    QMenu* sub = bar->addMenu("&Subchallenge");
    item(sub, "MenuItemSubValidate", "&Validate all", {}, &TMainForm::ButtonValidateAllClick);
    item(sub, "MenuItemSubBenchmark", "&Benchmark all", {}, &TMainForm::ButtonBenchmarkAllClick);
    item(sub, "MenuItemSubValidateBeyond", "Validate all beyond the &tables", {},
         &TMainForm::MenuItemSubValidateBeyondClick);
    QMenu* global = bar->addMenu("&Global");
    item(global, "MenuItemValidate", "&Validate all", QKeySequence(Qt::CTRL | Qt::Key_V),
         &TMainForm::MenuItemValidateClick);
    item(global, "MenuItemBenchmark", "&Benchmark all", QKeySequence(Qt::CTRL | Qt::Key_B),
         &TMainForm::MenuItemBenchmarkClick);
    item(global, "MenuItemReport", "&Report", QKeySequence(Qt::CTRL | Qt::Key_R), &TMainForm::MenuItemReportClick);
    item(global, "MenuItemReportClipboard", "Report to &Clipboard", QKeySequence(Qt::CTRL | Qt::Key_L),
         &TMainForm::MenuItemReportClipboardClick);
    QMenu* reportFile = global->addMenu("Report to &File");
    // The submenu's own action carries the name. That way a single line in SetRunState greys out
    // the whole submenu during a run.
    reportFile->menuAction()->setObjectName("MenuItemReportFile");
    item(reportFile, "MenuItemReportFileCSV", "&CSV", QKeySequence(Qt::CTRL | Qt::Key_S),
         &TMainForm::MenuItemReportFileCSVClick);
    item(reportFile, "MenuItemReportFileTabSeparated", "&Tab separated", {},
         &TMainForm::MenuItemReportFileTabSeparatedClick);
    global->addSeparator();
    item(global, "MenuItemValidateBeyond", "Validate all beyond the t&ables", {},
         &TMainForm::MenuItemValidateBeyondClick);
    item(global, "MenuItemStop", "Sto&p", QKeySequence(Qt::Key_Escape), &TMainForm::MenuItemStopClick);
    // In step with ButtonStop: both wait for SetRunState to enable them when a run starts.
    findChild<QAction*>("MenuItemStop")->setEnabled(false);
    global->addSeparator();
    item(global, "MenuItemRunSettings", "Run &settings...", {}, &TMainForm::MenuItemRunSettingsClick);
}

// Runs once, at the end of the constructor. It sets the manager's events before the manager goes
// to the two controllers, and builds the tabs before the first RefreshChallenge, which reads the
// current one.
void TMainForm::FormCreate()
{
    Manager = std::make_unique<TZentakChallengeManager>();
    // The lambdas here pass on whatever arguments the event brings, so only the handler's own
    // signature has to fit the event.
    Manager->OnBeginBenchmark = [this](auto... a) { HandleBeginBenchmark(a...); };
    Manager->OnMessage = [this](auto... a) { HandleMessage(a...); };
    Manager->OnProgress = [this](auto... a) { HandleProgress(a...); };
    Manager->OnResultsChanged = [this](auto... a) { HandleResultsChanged(a...); };
    Manager->OnStatus = [this](auto... a) { HandleStatus(a...); };
    Manager->OnBeginValidation = [this](auto... a) { HandleBeginValidation(a...); };
    Results->SetManager(Manager.get());
    Runs->SetManager(Manager.get());

    // The debug offer of a failed check: a modal error box over this window.
    SetDebugQuestion([this](const std::string& text) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), FromText(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll, this);
        box.setObjectName("DebugQuestionBox");
        // The box is modal, so the failed check waits here until it is answered.
        switch (box.exec()) {
        case QMessageBox::Yes:
            return TDebugAnswer::Yes;
        case QMessageBox::NoToAll:
            return TDebugAnswer::NoToAll;
        // Whatever else the box returns counts as a plain No.
        default:
            return TDebugAnswer::No;
        }
    });

    // There may be no primary screen; the window then keeps the size and place that Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect place = MainFormGeometry(screen->size());
        resize(place.size());
        move(place.topLeft());
    }

    // Chosen before RefreshChallenge below, which rebuilds the list's columns.
    Results->SetVisibleColumns(InitialResultColumns());

    SelectTab(-1);
    // SelectTab lowers the flag when it returns, so it is raised again here. Removing and adding
    // tabs moves the current index, and without the flag each move would refresh the window from a
    // half-built row of tabs.
    SelectingTabFromCode = true;
    while (TabControlTabs->count() > 0)
        TabControlTabs->removeTab(0);
    // The tabs must follow the order of GetChallenges, because CurrentChallenge uses the tab's
    // index as an index into that list.
    for (TZentakChallenge* c : GetChallenges())
        TabControlTabs->addTab(FromText(c->GetName() + " (v " + c->GetVersion() + ")"));
    SelectingTabFromCode = false;
    // Does not refresh by itself, hence the explicit RefreshChallenge after it.
    SelectTab(0);

    RefreshChallenge();

    // The functions are kept as pointers and called as their line is written, from top to bottom.
    const struct {
        const char* Caption;
        std::string (*Text)();
    } logLines[] = {
        {"Compiler Used: ", &GetCompilerName},     {"Compile Flags: ", &GetCompileFlags},
        {"CPU type: ", &GetCPUDescription},        {"Windows Version: ", &GetWindowsVersion},
        {"Program Version: ", &GetProgramVersion},
    };
    // Appended straight to the log and not through HandleMessage, so these texts are shown without
    // escaping.
    for (const auto& line : logLines)
        MemoLog->appendPlainText(FromText(line.Caption + line.Text()));
}

// Undoes FormCreate in the order that leaves no one with a dangling pointer.
void TMainForm::FormDestroy()
{
    // The installed question captures this form as the parent of its box, so it has to go before
    // the form does.
    SetDebugQuestion(nullptr);
    // The manager's events call back into widgets that are about to go.
    Results->SetManager(nullptr);
    Runs->SetManager(nullptr);
    // Last, after both controllers have let go of their pointers to it.
    Manager.reset();
}

// ---- Tabs and function list ----

TZentakChallenge* TMainForm::CurrentChallenge() const
{
    // The tab's index picks the challenge. Without a current tab the index is -1, and it could
    // also lie past the end of the list; both cases give null, which callers have to expect.
    const TZentakChallengeArray challenges = GetChallenges();
    const int index = TabControlTabs->currentIndex();
    if (index < 0 || index >= static_cast<int>(challenges.size()))
        return nullptr;
    return challenges[static_cast<size_t>(index)];
}

// Moves the tab without the refresh that a click causes. A caller that wants the lists to follow
// calls RefreshChallenge afterwards, as ShowTab does.
void TMainForm::SelectTab(int index)
{
    SelectingTabFromCode = true;
    TabControlTabs->setCurrentIndex(index);
    SelectingTabFromCode = false;
}

// Fills the function list, both drop-down lists and the result columns for the current tab. The
// entries are made anew and unchecked, so check marks do not survive a refresh. Without a
// challenge the lists are left empty.
void TMainForm::RefreshChallenge()
{
    TZentakChallenge* C = CurrentChallenge();
    CheckListBoxFunction->clear();
    ComboBoxAuthor->clear();
    ComboBoxCategory->clear();
    // One flag for each known author, and below for each category, collected while walking the
    // functions. The drop-down lists then offer just those that occur, once each and by rising
    // number: the authors 3, 1, 3 give 1 and 3.
    std::vector<bool> authors(static_cast<size_t>(AuthorCount()));
    std::vector<bool> categories(static_cast<size_t>(CategoryCount()));
    if (C) {
        // Gathered outside the list so that they can be sorted first. The list takes ownership of
        // each entry with addItem.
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
            // A number outside the known authors sets no flag, as it would write past the end of
            // the vector. The function itself stays in the list.
            if (F->Author < authors.size())
                authors[F->Author] = true;
            if (F->Category < categories.size())
                categories[F->Category] = true;
        }
        // Alphabetical like a sorted list box: letters compared without case.
        std::stable_sort(entries.begin(), entries.end(), [](const QListWidgetItem* a, const QListWidgetItem* b) {
            // Texts that differ only in case compare as equal; the stable sort then leaves them in
            // registration order.
            return a->text().compare(b->text(), Qt::CaseInsensitive) < 0;
        });
        for (QListWidgetItem* entry : entries)
            CheckListBoxFunction->addItem(entry);
    }
    // Each entry carries its author's number as data, because its position is a different thing:
    // with the authors 1 and 3, the second entry has index 1 and data 3. CheckByAuthor reads the
    // data.
    for (size_t i = 0; i < authors.size(); ++i)
        if (authors[i])
            ComboBoxAuthor->addItem(FromText(AuthorName(static_cast<int32_t>(i))), static_cast<int>(i));
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i])
            ComboBoxCategory->addItem(FromText(CategoryName(static_cast<int32_t>(i))), static_cast<int>(i));
    // The first entry is preselected. An empty box has index -1, which CheckByAuthor and
    // CheckByCategory test for.
    ComboBoxAuthor->setCurrentIndex(ComboBoxAuthor->count() > 0 ? 0 : -1);
    ComboBoxCategory->setCurrentIndex(ComboBoxCategory->count() > 0 ? 0 : -1);

    Results->RebuildResultColumns();

    // With no challenge the title stays as it was.
    if (C)
        setWindowTitle(FromText(C->GetName() + " B&V for Zentak version " + C->GetVersion()));
}

// Touches only the entries that match and leaves the other marks alone, so selections can be
// combined: selecting a category and then deselecting an author leaves the category's functions by
// everyone else.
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
    // Nothing is chosen when the box is empty. Its data would then read as 0, which is a valid
    // author number.
    if (ComboBoxAuthor->currentIndex() < 0)
        return;
    const int author = ComboBoxAuthor->currentData().toInt();
    CheckWhere([author](const TZentakChallengeFunction& f) { return f.Author == author; }, checked);
}

void TMainForm::CheckByCategory(bool checked)
{
    if (ComboBoxCategory->currentIndex() < 0)
        return;
    // The category's number as stored by RefreshChallenge, not the position in the box.
    const int category = ComboBoxCategory->currentData().toInt();
    CheckWhere([category](const TZentakChallengeFunction& f) { return f.Category == category; }, checked);
}

// Returns the functions in the order the list shows them, which is alphabetical and not the order
// of registration. With checkedOnly and nothing checked the result is empty.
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
    // Qt changes the box before it sends the click, so this reads the new state.
    BreakOnFailure = BreakOnFailCheckBox->isChecked();
}

// ---- Manager events ----

void TMainForm::HandleBeginBenchmark(TZentakChallengeManager* sender, TZentakChallenge* challenge,
                                     TZentakChallengeFunction* function, int32_t index, int32_t count)
{
    // A worker sends no progress of its benchmark: the bar counts the functions of the request.
    if (Runs->BenchmarkRunning() && Runs->RequestWideProgress())
        HandleProgress(sender, index, count);
    // The list holds the functions of the current tab alone, so one from another challenge has no
    // row to select. The progress above is counted either way.
    if (challenge != CurrentChallenge())
        return;
    // Moves the selection to the function that starts now. Entries are matched by address, since
    // the rows are sorted and the index passed in counts the request instead.
    for (int i = 0; i < CheckListBoxFunction->count(); ++i) {
        if (FunctionOf(CheckListBoxFunction->item(i)) == function) {
            CheckListBoxFunction->setCurrentRow(i);
            return;
        }
    }
}

// Messages of the manager, lines of the run controller and the outcome of loading candidates all
// enter the log here. The sender is not used. DisplayedLogText leaves only printable ASCII, so
// FromText has no foreign byte to interpret.
void TMainForm::HandleMessage(TZentakChallengeManager*, const std::string& text)
{
    MemoLog->appendPlainText(FromText(DisplayedLogText(text)));
    // Appending follows only a view at the end, and a narrower window leaves it above.
    MemoLog->verticalScrollBar()->setValue(MemoLog->verticalScrollBar()->maximum());
}

void TMainForm::HandleProgress(TZentakChallengeManager*, int32_t position, int32_t max)
{
    // A maximum of 0 would turn the bar into Qt's moving busy display, so it is at least 1. The
    // position is held within the range too: 7 of 5 shows as 5, and 0 of 0 as an empty bar.
    ProgressBar->setMaximum(std::max(max, 1));
    ProgressBar->setValue(std::clamp(position, 0, std::max(max, 1)));
    // The run holds the message loop, so the window paints only when told to.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Paints on the first report, then when 40 ms have passed, and at the end whatever the time. A
    // thousand reports spread over one second thus cause about 25 paints, and the full bar is
    // still seen.
    if (LastProgressPaint < 0 || now - LastProgressPaint >= kProgressPaintInterval || position >= max) {
        LastProgressPaint = now;
        // Draws at once; update would merely queue an event.
        repaint();
    }
}

void TMainForm::HandleResultsChanged(TZentakChallengeManager*, TZentakChallenge* challenge)
{
    // Results of another challenge change nothing that is on view. Its tab reads them when
    // RefreshChallenge rebuilds the columns.
    if (challenge == CurrentChallenge()) {
        Results->RefreshResults();
        // The list waits for the end of a benchmark action; the chart follows every run.
        if (Runs->BenchmarkRunning())
            RefreshChart();
    }
}

void TMainForm::HandleStatus(TZentakChallengeManager*, const std::string& text, bool busy)
{
    // Shows the text, the note about a run in this process, and the end of a step. The note
    // depends on both conditions: the run is here and Break on Failure is checked.
    StatusBarText->setText(FromText(text));
    if (busy)
        StatusBarRunNote->setVisible(Runs->RunsHere() && BreakOnFailCheckBox->isChecked());
    // In a run with progress over the whole request the bar counts functions, so going idle
    // between two of them must not set it back. Otherwise each finished step empties it.
    if (!busy && !Runs->RequestWideProgress())
        ProgressBar->setValue(0);
    // Painted directly, for the same reason as in HandleProgress: the run may not return to the
    // event loop for a while.
    StatusBarText->repaint();
    ProgressBar->repaint();
}

void TMainForm::HandleBeginValidation(TZentakChallengeManager* sender, TZentakChallenge* challenge,
                                      TZentakChallengeFunction* function, int32_t index, int32_t count)
{
    // The start of a validation selects the row in the same way. The progress step in there asks
    // for a running benchmark.
    HandleBeginBenchmark(sender, challenge, function, index, count);
}

// ---- Validation and benchmark actions ----

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The controller decides whether the close has to wait for a run. If so, the event is refused
    // and the window stays open for now.
    if (Runs->DeferClose())
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

void TMainForm::ButtonValidateSelClick()
{
    // True restricts the request to the checked functions; the same flag goes to Benchmark and
    // ExtendedValidate.
    Runs->Validate(true);
}

void TMainForm::ButtonValidateAllClick()
{
    // Serves the button and the entry in the Subchallenge menu: the current tab's functions,
    // whatever is checked.
    Runs->Validate(false);
}

void TMainForm::ButtonBenchmarkSelClick()
{
    Runs->Benchmark(true);
}

void TMainForm::ButtonBenchmarkAllClick()
{
    Runs->Benchmark(false);
}

void TMainForm::ButtonBenchmarkSpreadClick()
{
    Runs->BenchmarkTenTimes();
}

void TMainForm::MenuItemValidateClick()
{
    // The entries of the Global menu cover all challenges and not just the current tab.
    Runs->ValidateEveryChallenge();
}

void TMainForm::MenuItemBenchmarkClick()
{
    Runs->BenchmarkEveryChallenge();
}

void TMainForm::ButtonValidateBeyondClick()
{
    Runs->ExtendedValidate(true);
}

void TMainForm::MenuItemSubValidateBeyondClick()
{
    // The menu's counterpart to the button, which takes the checked functions; this one takes them
    // all.
    Runs->ExtendedValidate(false);
}

void TMainForm::MenuItemValidateBeyondClick()
{
    Runs->ExtendedValidateEveryChallenge();
}

void TMainForm::MenuItemStopClick()
{
    // Reached from the button, the menu entry and its Escape shortcut.
    Runs->Stop();
}

// Called through RunStateChanged, with true at the start of a run and false at its end. The names
// below are object names, so a control that is renamed or added has to be followed up in this
// table.
void TMainForm::SetRunState(bool running)
{
    // What would start another request, or open a modal dialog while the run waits for its
    // workers; Stop, the reports, the views and the sorting stay.
    static const char* const startControls[] = {
        "ButtonValidateSel",     "ButtonValidateAll",       "ButtonBenchmarkSel",        "ButtonBenchmarkAll",
        "ButtonBenchmarkSpread", "ButtonValidateBeyond",    "BreakOnFailCheckBox",       "SpeedButton1",
        "SpeedButton2",          "TabControlTabs",          "ButtonChartSave",           "MenuItemLoadCandidates",
        "MenuItemSubValidate",   "MenuItemSubBenchmark",    "MenuItemSubValidateBeyond", "MenuItemValidate",
        "MenuItemBenchmark",     "MenuItemValidateBeyond",  "MenuItemReportFile",        "MenuItemChartSavePNG",
        "MenuItemChartSaveSVG",  "MenuItemSaveResultsJson", "MenuItemSaveResultsPage",
    };
    // Looks for a widget first and then for a menu action, since the table mixes both. A name that
    // belongs to neither raises an assertion, so a mistyped entry is noticed and not silently left
    // enabled.
    for (const char* name : startControls) {
        if (auto* widget = findChild<QWidget*>(name))
            widget->setEnabled(!running);
        else if (auto* action = findChild<QAction*>(name))
            action->setEnabled(!running);
        else
            AssertionFailed(std::string("TMainForm.SetRunState: no control ") + name);
    }
    // The opposite of the controls above: Stop is available only while something runs.
    ButtonStop->setEnabled(running);
    // HandleStatus shows the note when a step begins; here it is just taken away at the end.
    if (!running)
        StatusBarRunNote->setVisible(false);
    findChild<QAction*>("MenuItemStop")->setEnabled(running);
}

void TMainForm::MenuItemExitClick()
{
    QApplication::quit();
}

void TMainForm::MenuItemRunSettingsClick()
{
    Guarded([this] {
        // A replaced dialog may change what it was given and still cancel.
        TWindowRunOptions edited = ::WindowRunOptions();
        if (EditRunSettings(this, edited))
            SetWindowRunOptions(edited);
    });
}

void TMainForm::MenuItemLoadCandidatesClick()
{
    Guarded([this] {
        // Registering while a request walks the function list would pull it from under it.
        if (Runs->Running())
            return;
        const std::string file =
            ExecuteOpenDialog(this, "Load candidates", "Candidate libraries (*.so)|*.so|All files (*)|*");
        // An empty name means that nothing was chosen.
        if (file.empty())
            return;
        // Must be taken before the load, or the new functions could no longer be told from the old
        // ones.
        const std::vector<TZentakChallengeFunction*> before = RegisteredFunctions();
        try {
            LoadCandidateLibraryAfterTrial(WindowEngineSettings(), file);
        } catch (const ECandidateLibraryError& e) {
            // The box goes away; the log keeps what became of the load.
            HandleMessage(Manager.get(), e.Message());
            // Thrown on so that Guarded reports it. This also skips the line about a successful
            // load and the refresh.
            throw;
        }
        HandleMessage(Manager.get(), LoadedLibraryLine(file, before, RegisteredFunctions()));
        // Brings functions added to the current challenge into the list. The check marks are
        // cleared with it.
        RefreshChallenge();
    });
}

// ---- Results list ----

QAction* TMainForm::GetPopupMenuResultColumnsItem(int32_t index) const
{
    return Results->GetPopupMenuResultColumnsItem(index);
}

void TMainForm::ListViewResultsColumnClick(int column)
{
    // The chart's own handler for the same click runs after this one and takes over the new order.
    Guarded([this, column] { Results->SortBy(column); });
}

// The column is not used, as the menu is the same for all of them. The point is in the list's
// coordinates, converted in ConnectEvents.
void TMainForm::ListViewResultsColumnRightClick(int, QPoint point)
{
    Guarded([this, point] { Results->OpenColumnsPopup(point); });
}

void TMainForm::PopupMenuResultColumnsItemClick(QAction* item)
{
    // The entry itself tells the controller which column to show or hide.
    Guarded([this, item] { Results->ToggleColumn(item); });
}
