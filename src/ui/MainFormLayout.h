// The design places of the main window's controls, in pixels at the design client size of the
// tab control (TTabControl::kDesignSize); the tab control keeps them anchored when it resizes.
#pragma once

#include <QRect>
#include <QSize>

namespace MainFormLayout {

// The tool bar over the tab control and its speed buttons, one step apart.
inline constexpr int kToolBarHeight = 29;
inline constexpr int kSpeedButtonLeft = 4;
inline constexpr int kSpeedButtonTop = 4;
inline constexpr int kSpeedButtonStep = 32;
inline constexpr QSize kSpeedButtonSize{23, 22};
inline constexpr QSize kSpeedButtonIconSize{16, 16};

// Below this the buttons on the right would be cut off and the lists would vanish.
inline constexpr QSize kTabControlMinimum{785, 400};

// Both columns' headings stand on one line over their lists.
inline constexpr int kHeadingTop = 28;

// The left column: the function list over the three selection rows (all, by category, by
// author), each with its label, a drop-down list for the last two, and Select and Deselect.
inline constexpr QRect kFunctionList{12, 44, 301, 318};
inline constexpr int kSelectionLabelLeft = 12;
inline constexpr int kSelectionComboLeft = 72;
inline constexpr QSize kSelectionComboSize{125, 22};
inline constexpr int kSelectButtonLeft = 200;
inline constexpr int kDeselectButtonLeft = 259;
inline constexpr QSize kSelectButtonSize{57, 25};

// The results area on the right: the list over the spread and the log; the chart takes the
// place of the list and the log together.
inline constexpr QRect kResultsList{324, 44, 455, 157};
inline constexpr QRect kResultsLog{324, 250, 455, 112};
inline constexpr int kSpreadLabelTop = 208;
inline constexpr QRect kSpreadEdit{368, 204, 105, 21};
inline constexpr int kLogLabelTop = 234;
inline constexpr QRect kResultsArea{kResultsList.left(), kResultsList.top(), kResultsList.width(),
                                    kResultsLog.bottom() - kResultsList.top() + 1};

// The action buttons under the results area: validation, benchmark and report columns of three
// rows.
inline constexpr int kValidateColumnLeft = 348;
inline constexpr int kBenchmarkColumnLeft = 504;
inline constexpr int kReportColumnLeft = 660;
inline constexpr int kActionRowTops[3] = {368, 399, 431};
inline constexpr QSize kActionButtonSize{110, 25};
inline constexpr int kCheckBoxHeight = 22;
// The two report buttons are wider, and the second one taller.
inline constexpr QRect kReportShowButton{kReportColumnLeft, kActionRowTops[0], 113, 24};
inline constexpr QRect kReportCopyButton{kReportColumnLeft, 396, 113, 28};
// Added beside the design: a fourth row under the validation column, wide enough for its
// caption, and Stop in the report column's free third row.
inline constexpr QRect kValidateBeyondButton{kValidateColumnLeft, 459, 150, 25};
inline constexpr QRect kStopButton{kReportColumnLeft, kActionRowTops[2], 113, 25};

// Under the tab control.
inline constexpr int kProgressBarHeight = 16;
inline constexpr int kStatusBarHeight = 19;

}  // namespace MainFormLayout
