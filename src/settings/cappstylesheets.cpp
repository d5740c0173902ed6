/*
 * Builds Qt style sheet texts for each widget role from small builders that each return
 * newline-joined rules, so any builder can be spliced into a larger sheet as a block of lines.
 * silverSheet picks a composition by integer role. Several compositions open with a head that sets
 * the base QWidget look and then add shared blocks such as controlsBlock. Within one text, a later
 * rule of equal specificity overrides an earlier one, so the order of parts decides the result.
 * Builders that reference images take imagesPath and prepend it to a bare file name through url().
 * The link-button and progress-bar sheets are fixed texts that need neither role nor path.
 */
#include "cappstylesheets.h"

#include <QStringList>

// Every "#" in these texts starts a six-digit colour: the themes are derived
// by recolouring each "#rrggbb", so no other "#" may appear.

namespace {

// Puts a newline between rules and none after the last. An empty list gives an empty string. A
// nested joined() result is spliced in as its own lines, which is how blocks are stacked.
QString joined(const QStringList &rules)
{
    return rules.join(QLatin1Char('\n'));
}

// Plain concatenation with no separator and no quoting, so imagesPath must end in its own
// separator: "img/" and "darrow.png" give url(img/darrow.png). The file name goes in exactly as
// given, spaces included.
QString url(const QString &imagesPath, const QString &fileName)
{
    return QStringLiteral("url(") + imagesPath + fileName + QStringLiteral(")");
}

// Down-arrow images shared by the editor-line rules and the redesigned date-edit rules. The second
// name is swapped in on the :hover state of the same subcontrol.
const QString kChevron = QStringLiteral("font-awesome_4-7-0_chevron-down_400_0_4fadd8_none.png");
const QString kChevronHover
    = QStringLiteral("font-awesome_4-7-0_chevron-down_400_0_4fadd8_none - Copy.png");

// Two text-transform rules that match only buttons whose theUpperCase2 or capitalizeBtnText
// property is true. They are spliced into many button blocks and role sheets, so every sheet that
// styles buttons carries them.
QString capsRules()
{
    return QStringLiteral("QPushButton[theUpperCase2=true] { text-transform: uppercase; }  "
                          "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }");
}

// Gives buttons flagged redesign06062017 no visible border and 2px corners. The property selector
// is more specific than a plain QPushButton selector, so this border wins over the general button
// rules of whatever block it is appended to.
QString redesignRule()
{
    return QStringLiteral("QPushButton[redesign06062017=true] { border: 0px solid #AAAAAA; "
                          "border-radius: 2px;  }\n")
        + capsRules();
}

// Square corners for the two manager widget types, applied only when their same-named property is
// true. Roles 0, 2, 3 and 5 include it, as does flatButtonRules, at different positions in the
// text.
QString managerRule()
{
    return QStringLiteral("CCategoryManager[CCategoryManager_=true], "
                          "CImageManager[CImageManager_=true] { border-radius: 0px; }");
}

QString generalHead()
{
    return joined({
        QStringLiteral("QWidget { color:black; background: ; border: 1px solid #777777; "
                       "border-radius: 4px; /*STYLE_MOD*/ }"),
        QStringLiteral("QWidget[isPLayout=\"true\"] { color:black; background: #ffffff; "
                       "border: 0px solid #99C701; border-radius: 0px; }"),
        QStringLiteral("QWidget[isMassEdit=\"true\"] { color:black; background: #C0C0C0; "
                       "border: 1px solid #777777; border-radius: 4px; }"),
        QStringLiteral("QToolButton[isRectButton=\"true\"], QPushButton[isRectButton=\"true\"] { "
                       "color: #111111; /*FONT_SCALE_12PX*/ background: #AAAAAA; "
                       "border-radius: 2px; }"),
        capsRules(),
        QStringLiteral("QToolButton[isRectButton=\"true\"]:hover, "
                       "QPushButton[isRectButton=\"true\"]:hover { background: #888888; }"),
        QStringLiteral("QToolButton[isRectButton=\"true\"]:pressed, "
                       "QPushButton[isRectButton=\"true\"]:pressed { background: #bbbbbb; }"),
        QStringLiteral("QToolButton[isRectButton=\"true\"]:disabled, "
                       "QPushButton[isRectButton=\"true\"]:disabled { color: #dddddd; "
                       "background: #cccccc; }"),
        QStringLiteral("QPushButton,QToolButton { color: #111111; font-size: 12px; "
                       "background: #AAAAAA; border-radius: 2px; }"),
        QStringLiteral("QPushButton:hover,QToolButton:hover { background: #888888; }"),
        QStringLiteral("QPushButton:pressed,QToolButton:pressed { background: #bbbbbb; }"),
        QStringLiteral("QPushButton:disabled,QToolButton:disabled { color: #ffffff; "
                       "background: #cccccc; }"),
    });
}

// Transparent, borderless labels and scroll areas with 10px text. It is placed right after a
// QWidget rule in dialogHead and gradientHead, so these widgets drop the background and border
// that rule just gave every widget.
QString labelAndScrollAreaRule()
{
    return QStringLiteral("QLabel, QScrollArea { background: transparent; border: none; "
                          "font-size: 10px; }");
}

// Base of role 1: every widget white and borderless, then menus with a light grey border, a grey
// selected item and grey text for disabled items.
QString dialogHead()
{
    return joined({
        QStringLiteral("QWidget { color: black; background: white; border: none; }"),
        labelAndScrollAreaRule(),
        QStringLiteral("QMenu { border: 1px solid #bebebe; margin: 0px; padding-left: -1px; "
                       "/*FONT_SCALE_12PX*/ }"),
        QStringLiteral("QMenu::item:selected { background: #bebebe; }"),
        QStringLiteral("QMenu::item:disabled { color: #808080; }"),
    });
}

// Base of role 13: every widget gets a diagonal grey gradient, a 1px border and 6px corners, after
// which labels and scroll areas are made transparent again.
QString gradientHead()
{
    return joined({
        QStringLiteral("QWidget { color: black; background: qlineargradient(x1: 0, y1: 0, "
                       "x2: 0.5, y2: 1, stop: 0 #dddddd, stop: 1.0 #bbbbbb); "
                       "border: 1px solid #777777; border-radius: 6px; }"),
        labelAndScrollAreaRule(),
    });
}

// Base of role 3: white 12px text on transparent widgets, while trees, lists and web or graphics
// views get opaque white backgrounds with square corners so their content stays readable.
QString panelHead()
{
    return joined({
        QStringLiteral("QWidget { color: white; font-size: 12px; background: transparent; "
                       "border: none; }"),
        QStringLiteral("QSplitter::handle { background: transparent; }"),
        QStringLiteral("QTreeWidget, QListWidget, QListView { outline: none; color: black; "
                       "background: #ffffff; border: 1px solid #ababab; border-radius: 0px; "
                       "/*STYLE_MOD*/ }"),
        QStringLiteral("QTreeWidget::corner, QListWidget::corner, QListView::corner { "
                       "background: transparent; }"),
        QStringLiteral("QWebView, QGraphicsView { color: black; background: #ffffff; "
                       "border-radius: 0px; }"),
    });
}

// Scroll bars are 12px thick with a light three-stop gradient. The add-line and sub-line
// subcontrols are shrunk to 0px, so no arrow buttons show. The page areas have no background, so
// the bar's gradient shows on both sides of the handle.
QString scrollBarRules()
{
    return joined({
        QStringLiteral("QScrollBar:horizontal { height: 12px; background: qlineargradient("
                       "x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #EEEEEE, stop: 0.5 #FFFFFF, "
                       "stop: 1 #F2F2F2); padding: 0 -2px 0 -2px; }"),
        QStringLiteral("QScrollBar:vertical { width: 12px; background: qlineargradient("
                       "x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #EEEEEE, stop: 0.5 #FFFFFF, "
                       "stop: 1 #F2F2F2); padding: 0 -2px 0 -2px; }"),
        QStringLiteral("QScrollBar::handle:horizontal { background: qlineargradient(x1: 0, "
                       "y1: 0, x2: 1, y2: 1, stop: 0 #AAAAAA, stop: 1 #AFAFAF); "
                       "border-radius: 0px; min-width: 20px; margin: 2px; margin-top: -2px; "
                       "margin-bottom: -4px; }"),
        QStringLiteral("QScrollBar::handle:vertical { background: qlineargradient(x1: 0, "
                       "y1: 0, x2: 1, y2: 1, stop: 0 #AAAAAA, stop: 1 #AFAFAF); "
                       "border-radius: 0px; min-height: 20px; margin: 2px; margin-top: -2px; "
                       "margin-bottom: -2px; }"),
        QStringLiteral("QScrollBar::handle:hover { background: qlineargradient(x1: 0, y1: 0, "
                       "x2: 1, y2: 1, stop: 0 #A0A0A0, stop: 1 #A3A3A3); }"),
        QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; "
                       "background: transparent; border: none; }"),
        QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: none; }"),
    });
}

// Line edits show only a blue bottom line, while text edits get a full blue box. Disabled and
// read-only editors turn their text grey. Mass-edit editors stay grey even when disabled or
// read-only, because the property-qualified rule outranks the plain state rule.
QString lineEditRules()
{
    return joined({
        QStringLiteral("QCheckBox { background: transparent; border: none; /*STYLE_MOD*/ }"),
        QStringLiteral("QLineEdit { color:black; padding-left: 5px; padding-right: 5px; "
                       "font-size: 12px; background: white; border: none; "
                       "border-bottom: 1px solid #6086C5; /*STYLE_MOD*/ }"),
        QStringLiteral("QLineEdit[isMassEdit=\"true\"], QPlainTextEdit[isMassEdit=\"true\"] { "
                       "background: #C0C0C0; }"),
        QStringLiteral("QLineEdit:disabled, QLineEdit:read-only { color: gray; }"),
        QStringLiteral("QLineEdit[isMassEdit=\"true\"]:disabled, "
                       "QLineEdit[isMassEdit=\"true\"]:read-only { background: #C0C0C0; }"),
        QStringLiteral("QTextEdit, QPlainTextEdit { padding-left: 5px; padding-right: 0px; "
                       "background: white; border: 1px solid #6086C5; /*STYLE_MOD*/ }"),
        QStringLiteral("QTextEdit:read-only, QTextEdit:disabled, QPlainTextEdit:read-only, "
                       "QPlainTextEdit:disabled { color: gray; }"),
    });
}

// The line look of the editors; written twice in the controls block so that
// the second copy wins over the combo-box rules between them.
QString editorLineRules(const QString &imagesPath, bool bottomLineFirst)
{
    // The flag only swaps the order of two declarations inside the rule. The properties and values
    // are the same either way, so the two copies differ in text only.
    const QString line = bottomLineFirst
        ? QStringLiteral("border-bottom: 1px solid #6086C5; border-radius: 0px;")
        : QStringLiteral("border-radius: 0px; border-bottom: 1px solid #6086C5;");
    // Covers the custom CDateEdit type alongside the Qt editors. Its drop-down and down-arrow
    // subcontrols share the combo box's white background and the chevron images resolved against
    // imagesPath.
    return joined({
        QStringLiteral("QLineEdit, QComboBox, CDateEdit, QTimeEdit { background: white; "
                       "border: none; ")
            + line + QStringLiteral(" }"),
        QStringLiteral("QComboBox::drop-down, CDateEdit::drop-down { background: white; "
                       "border: none; }"),
        capsRules(),
        QStringLiteral("QComboBox::down-arrow, CDateEdit::down-arrow { image: ")
            + url(imagesPath, kChevron)
            + QStringLiteral("; width: 10px; height: 10px; background: white; }"),
        QStringLiteral("QComboBox::down-arrow:hover, CDateEdit::down-arrow:hover { image: ")
            + url(imagesPath, kChevronHover) + QStringLiteral("; }"),
        QStringLiteral("QTextEdit, QPlainTextEdit { background: white; "
                       "border: 1px solid #6086C5; }"),
        QStringLiteral("QPushButton { border: 0px solid #AAAAAA; border-radius: 2px; }"),
        QStringLiteral("CLocationWidget QPushButton, CFormulaWidget QPushButton { "
                       "background: #EEEEEE; }"),
        QStringLiteral("QComboBox QAbstractItemView { border-radius: 0px; border: none; }"),
        QStringLiteral("QComboBox QFrame { background: white; border: 1px solid #77b4de; }"),
    });
}

// Combo boxes get a vertical white-to-grey gradient box with a 15px drop-down area anchored at the
// top right. Their popup uses a dark blue selection, and their arrows come from the darrow images
// under imagesPath.
QString comboBoxRules(const QString &imagesPath)
{
    return joined({
        QStringLiteral("QComboBox { padding: 1px 4px 1px 4px; background: qlineargradient("
                       "x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #F0F0F0, stop: 0.3 #FFFFFF, "
                       "stop: 0.7 #FFFFFF, stop: 1 #F0F0F0); border: 1px solid #B0B0B0; "
                       "border-radius: 0px; }"),
        QStringLiteral("QComboBox[isMassEdit=\"true\"] { background: #C0C0C0; }"),
        QStringLiteral("QComboBox:disabled { color: gray; }"),
        QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; "
                       "subcontrol-position: top right; width: 15px; background: #EEEEEE; "
                       "border-left: 1px solid #B0B0B0; }"),
        QStringLiteral("QComboBox QAbstractItemView { selection-background-color: #004080; }"),
        QStringLiteral("QComboBox QAbstractItemView::indicator:checked { image: ")
            + url(imagesPath, QStringLiteral("darrow.png"))
            + QStringLiteral("; background: black; }"),
        QStringLiteral("QComboBox::down-arrow { image: ")
            + url(imagesPath, QStringLiteral("darrow.png")) + QStringLiteral("; }"),
        QStringLiteral("QComboBox::down-arrow:hover { image: ")
            + url(imagesPath, QStringLiteral("darrowh2.png")) + QStringLiteral("; }"),
    });
}

// Tables use white rows alternating with light blue, and a blue selection with white text. Header
// sections are at least 25px high. Sort arrows are 10px squares placed 10px in from the top-right
// of each section.
QString tableRules()
{
    return joined({
        QStringLiteral("QTableView { color: black; background: #ffffff; border: none; "
                       "border-radius: 4px; selection-background-color: #8fbae7; "
                       "selection-color: #ffffff; alternate-background-color: #e6f0fe; "
                       "/*FONT_SCALE_12PX*/ }"),
        QStringLiteral("QHeaderView { background: white; border: none; }"),
        QStringLiteral("QHeaderView::section, QTableCornerButton::section { border: none; "
                       "border-right: 1px solid qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                       "stop: 0 #dddddd, stop: 0.5 #eeeeee, stop: 1 #dddddd); "
                       "background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                       "stop: 0 #dddddd, stop: 0.5 #bbbbbb, stop: 1 #bbbbbb); "
                       "color: #111111; min-height: 25px; }"),
        QStringLiteral("QHeaderView::up-arrow, QHeaderView::down-arrow { width: 10px; "
                       "height: 10px; subcontrol-origin: padding; "
                       "subcontrol-position: top right; right: 10px; top: 1px; }"),
        QStringLiteral("QTableView QTableCornerButton::section { background: white; }"),
        QStringLiteral("QHeaderView::section, QTableView[disableGradientBackground=\"true\"] "
                       "QHeaderView::section { background: #bbbbbb; }"),
    });
}

// Date, time and spin boxes round only their left corners and keep 15px of right padding for their
// 13px-high step buttons. Spin boxes then switch to the underlined editor look. Date edits flagged
// redesign06062017 use the chevron arrows and a full blue border instead.
QString dateTimeRules(const QString &imagesPath)
{
    return joined({
        QStringLiteral("QDateEdit, QTimeEdit, QSpinBox { padding-left: 4px; "
                       "padding-right: 15px; color: #000000; background: white; "
                       "border: 1px solid #B0B0B0; border-top-left-radius: 4px; "
                       "border-bottom-left-radius: 4px; border-top-right-radius: 0px; "
                       "border-bottom-right-radius: 0px; /*STYLE_MOD*/ }"),
        QStringLiteral("QDateEdit[isMassEdit=\"true\"], QTimeEdit[isMassEdit=\"true\"], "
                       "QSpinBox[isMassEdit=\"true\"] { background: #C0C0C0; }"),
        QStringLiteral("QSpinBox { border: none; border-bottom: 1px solid #6086C5; }"),
        QStringLiteral("QSpinBox:disabled { background: #DDDDDD; }"),
        QStringLiteral("QDateEdit::up-button, QDateEdit::down-button, QTimeEdit::up-button, "
                       "QTimeEdit::down-button, QSpinBox::up-button, QSpinBox::down-button { "
                       "height: 13px; }"),
        QStringLiteral("QDateEdit[redesign06062017=true]::drop-down { background: white; "
                       "border: none; }"),
        QStringLiteral("QDateEdit[redesign06062017=true]::down-arrow { image: ")
            + url(imagesPath, kChevron) + QStringLiteral("; width: 10px; height: 10px; }"),
        QStringLiteral("QDateEdit[redesign06062017=true]::down-arrow:hover { image: ")
            + url(imagesPath, kChevronHover) + QStringLiteral("; }"),
        QStringLiteral("QDateEdit[redesign06062017=true], QTimeEdit[redesign06062017=true] { "
                       "background: white; border: 1px solid #6086C5; }"),
    });
}

// Rebuilt on every call, so roles 0, 1, 3 and 13 each get their own copy with the given
// imagesPath. The scroll-bar and line-edit rules come first, and the table and date-time rules
// last, after both editor-line copies.
QString controlsBlock(const QString &imagesPath)
{
    return joined({
        scrollBarRules(),
        lineEditRules(),
        editorLineRules(imagesPath, false),
        comboBoxRules(imagesPath),
        editorLineRules(imagesPath, true),
        tableRules(),
        dateTimeRules(imagesPath),
    });
}

// Lists are white with a grey 1px border and square corners, and a mass-edit list turns grey. Line
// edits opened inside a list, such as in-place item editors, get a black 1px border.
QString listBlock()
{
    return joined({
        QStringLiteral("QListWidget, QListView { outline: none; color: black; "
                       "background: #ffffff; border: 1px solid #AAAAAA; border-radius: 0px; "
                       "/*STYLE_MOD*/ }"),
        QStringLiteral("QListWidget[isMassEdit=\"true\"], QListView[isMassEdit=\"true\"] { "
                       "background: #C0C0C0; }"),
        QStringLiteral("QListWidget::corner, QListView::corner { background: transparent; "
                       "border: none; }"),
        QStringLiteral("QListWidget QLineEdit, QListView QLineEdit { "
                       "border: 1px solid #000000; }"),
        QStringLiteral("QListWidget::indicator, QListView::indicator { "
                       "image: url(asdfasfdasdbar.png); }"),
    });
}

// Buttons inside a CCategoryList with disableGradientBackground set to "true" get light grey
// shades for the normal, hover and pressed states. Sort buttons, flagged through a property, get
// black text.
QString categoryListButtons()
{
    return joined({
        QStringLiteral("CCategoryList QPushButton[disableGradientBackground=\"true\"] { "
                       "background: #dddddd; }"),
        QStringLiteral("CCategoryList QPushButton[disableGradientBackground=\"true\"]:hover { "
                       "background: #eeeeee; }"),
        QStringLiteral("CCategoryList QPushButton[disableGradientBackground=\"true\"]:pressed { "
                       "background: #bbbbbb; }"),
        QStringLiteral("QPushButton[m_pSortButton=true] { color: black; }"),
    });
}

// Role 4: transparent buttons with black text that turn white on grey when hovered and white on
// dark grey when pressed. The redesign, case and manager rules come after, so flagged buttons take
// their own look.
QString flatButtonRules()
{
    return joined({
        QStringLiteral("QPushButton,QToolButton { color: black; font-size: 12px; "
                       "background: transparent; border-radius: 2px; }"),
        capsRules(),
        QStringLiteral("QPushButton:hover,QToolButton:hover { color: white; "
                       "background: #aaaaaa; }"),
        QStringLiteral("QPushButton:pressed,QToolButton:pressed { color: white; "
                       "background: #444444; }"),
        QStringLiteral("QPushButton:disabled,QToolButton:disabled { color: black; "
                       "background: #444444; border: 0px solid #545454; }"),
        redesignRule(),
        capsRules(),
        managerRule(),
    });
}

// Roles 9 and 10 differ only in textColor, which is spliced into the first rule:
// darkButton("#c0f731") ends that rule with "color: #c0f731; }". The button itself stays mid grey,
// lighter on hover and darker when pressed.
QString darkButton(const QString &textColor)
{
    return joined({
        QStringLiteral("QPushButton { background: #808080; border: none; text-align: center; "
                       "padding: 0px; margin: 0px; font-size: 12px; border-radius: 2px; "
                       "color: ")
            + textColor + QStringLiteral("; }"),
        capsRules(),
        QStringLiteral("QPushButton:hover { background: #aaaaaa; }"),
        QStringLiteral("QPushButton:pressed { background: #777777; }"),
        redesignRule(),
    });
}

// Role 11: transparent, borderless buttons with black text that show grey only while hovered or
// pressed. The redesign rule is appended for flagged buttons.
QString toolButtonRules()
{
    return joined({
        QStringLiteral("QPushButton, QToolButton { background: transparent; border: none; "
                       "color: black; border-radius: 2px; }"),
        capsRules(),
        QStringLiteral("QPushButton:hover { background: #aaaaaa; }"),
        QStringLiteral("QPushButton:pressed { background: #888888; }"),
        redesignRule(),
    });
}

// Roles 15 and 16 pass the text colour, spliced into the only rule of their own. This sheet sets
// no hover or pressed rules.
QString textButtonRules(const QString &textColor)
{
    return joined({
        QStringLiteral("QPushButton, QToolButton { color: ") + textColor
            + QStringLiteral("; font-size: 12px; background: transparent; border: none; "
                             "border-radius: 2px; }"),
        capsRules(),
        redesignRule(),
    });
}

// Role 12: tree items are 22px high, light blue on hover and darker blue when selected. Parent
// items get a 2px margin and a grey gradient. Branch indicators use darrowhv.png when closed and
// darrowh.png when open, both resolved against imagesPath.
QString treeRules(const QString &imagesPath)
{
    return joined({
        QStringLiteral("QTreeWidget { outline: none; show-decoration-selected: 1; "
                       "selection-background-color: transparent; border-radius: 0px; "
                       "/*FONT_SCALE_12PX*/ }"),
        QStringLiteral("QTreeWidget::item { height: 22px; /*TREE_ITEM_HEIGHT_22PX*/ "
                       "border-top-color: transparent; border-bottom-color: transparent; }"),
        QStringLiteral("QTreeWidget::item:hover { background: #d8eafd; }"),
        QStringLiteral("QTreeWidget::item:selected, QTreeWidget::item:selected:active { "
                       "background: #8fbae7; }"),
        QStringLiteral("QTreeWidget::item:has-children { margin: 2px 2px 2px 2px; "
                       "background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, "
                       "stop: 0 #CCCCCC, stop: 1 #EEEEEE); }"),
        QStringLiteral("QTreeWidget::branch:closed:has-children { border-image: none; image: ")
            + url(imagesPath, QStringLiteral("darrowhv.png")) + QStringLiteral("; }"),
        QStringLiteral("QTreeWidget::branch:open:has-children { border-image: none; image: ")
            + url(imagesPath, QStringLiteral("darrowh.png")) + QStringLiteral("; }"),
    });
}

// Role 14: a single QLabel rule with bold white text on a vertical grey gradient. Only the bottom
// corners are rounded, by 5px.
QString captionRule()
{
    return QStringLiteral(
        "QLabel {color: white; font-weight:bold; background: qlineargradient(x1:0, y1:0, x2:0, "
        "y2:1, stop: 0 #c5c5c5, stop: 1.0 #b0b2b2); border: 0px;border-bottom-right-radius: "
        "5px;  border-bottom-left-radius: 5px; /*STYLE_MOD*/}");
}

// Role 17: the tab bar is left-aligned and shifted 65px right. Tabs are transparent with white
// text, and the selected tab gets a grey gradient whose stops at 0.319 and 0.32 form an abrupt
// step between two shades.
QString tabRules()
{
    return joined({
        QStringLiteral("QTabWidget::tab-bar { alignment: left; left: 65px; top: 1px; }"),
        QStringLiteral("QTabBar::tab { color: white; margin-top: 4px; height: 24px; "
                       "background: transparent; padding-left: 5px; padding-right: 5px; "
                       "border-top-left-radius: 2px; border-top-right-radius: 2px; "
                       "margin-left: 5px; margin-right: 5px; }"),
        QStringLiteral("QTabBar::tab:selected { background: qlineargradient(x1: 0, y1: 0, "
                       "x2: 0, y2: 1, stop: 0 #adadad, stop: 0.319 #9d9d9d, "
                       "stop: 0.32 #959595, stop: 1.0 #a7a7a7); }"),
        QStringLiteral("QTabBar::tab:hover { }"),
    });
}

} // namespace

namespace AppStyleSheets {

// Each call builds the text afresh from the builders above. For example, role 1 with imagesPath
// "img/" yields dialogHead followed by controlsBlock, whose combo-box arrows read
// url(img/darrow.png). Roles that need no images ignore imagesPath.
QString silverSheet(int role, const QString &imagesPath)
{
    switch (role) {
    case 0:
        // The fullest sheet: the general base, the shared controls, the list rules, then the
        // manager, category-button and case rules appended last.
        return joined({ generalHead(), controlsBlock(imagesPath), listBlock(), managerRule(),
                        categoryListButtons(), capsRules() });
    case 1:
        return joined({ dialogHead(), controlsBlock(imagesPath) });
    case 2:
        // Transparent, borderless widgets with 12px text, followed by the manager rule. Role 5
        // holds the same rules in the opposite order.
        return joined({ QStringLiteral("QWidget { background: transparent; border: none; "
                                       "font-size: 12px; }"),
                        managerRule() });
    case 3:
        // The manager rule comes before panelHead here. The redesign and case rules are appended
        // after the controls, so flagged buttons keep their own look over the controls block.
        return joined(
            { managerRule(), panelHead(), controlsBlock(imagesPath), redesignRule(), capsRules() });
    case 4:
        return flatButtonRules();
    case 5:
        return joined({ managerRule(),
                        QStringLiteral("QWidget { background: transparent; border: none; "
                                       "font-size: 12px; /*STYLE_MOD*/ }") });
    case 9:
        // Roles 9 and 10 share darkButton and differ only in the text colour passed.
        return darkButton(QStringLiteral("#c0f731"));
    case 10:
        return darkButton(QStringLiteral("#fbc270"));
    case 11:
        return toolButtonRules();
    case 12:
        return treeRules(imagesPath);
    case 13:
        return joined({ gradientHead(), controlsBlock(imagesPath) });
    case 14:
        return captionRule();
    case 15:
        return textButtonRules(QStringLiteral("#f0d880"));
    case 16:
        return textButtonRules(QStringLiteral("#808080"));
    case 17:
        return tabRules();
    default:
        // 6, 7 and 8 are spare roles; they stay empty.
        return QString();
    }
}

// A fixed text with no role or path: grey Arial text on a transparent button, turning blue on
// hover and when pressed. The runs of spaces between rules are whitespace that the parser skips.
QString linkButtonSheet()
{
    return QStringLiteral(
        "QPushButton { background: transparent; border: none; text-align: center; padding: 0px "
        "0px 0px 0px; font-size: 12px; margin: 0px 0px 0px 0px; color: #555555; border-radius: "
        "6px; font-family: Arial; }             QPushButton:hover { color: blue; }            "
        "QPushButton:pressed { color: blue; }");
}

// A fixed text: a light blue trough with a darker blue border and a solid blue chunk, with square
// corners throughout and black centred text.
QString progressBarSheet()
{
    return QStringLiteral(
        "QProgressBar {color: black; text-align: center; border-radius: 0px; border: 1px solid "
        "#306275; }             QProgressBar:horizontal {border: 1px solid #306275; background: "
        "#EEFBFF; border-radius: 0px;}             QProgressBar::chunk:horizontal {background: "
        "#29A2D3; border-radius: 0px;}");
}

} // namespace AppStyleSheets
