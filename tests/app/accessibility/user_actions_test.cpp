// The accessible interfaces the application installs, driven as assistive technology
// drives them (actions by name, text set through the value and the editable text), on
// plain Qt controls wired as the screens wire them: to `clicked` and `textEdited`.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

QAccessibleInterface* accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// A case's description as a test name: its letters and digits.
std::string testName(const char* text) {
  std::string name;
  for (const char* p = text; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

// Runs what the action left on the event loop.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct ButtonCase {
  const char* kind;
  std::function<QAbstractButton*(QWidget*)> make;
  QAccessible::Role role;
  QString action;  // the first action offered
  bool checkedAfter;
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.kind; }

class ButtonAction : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonAction, IsTheUsersClick) {
  const ButtonCase& c = GetParam();
  QWidget parent;
  QAbstractButton* button = c.make(&parent);
  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  QAccessibleInterface* face = accessible(button);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), c.role);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Go & stop"));
  ASSERT_NE(face->actionInterface(), nullptr);
  ASSERT_FALSE(face->actionInterface()->actionNames().isEmpty());
  EXPECT_EQ(face->actionInterface()->actionNames().front(), c.action);

  face->actionInterface()->doAction(c.action);
  settle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->isChecked(), c.checkedAfter);
  EXPECT_EQ(face->state().checked, c.checkedAfter);

  // Disabled, it does nothing, as it does for the mouse.
  button->setEnabled(false);
  face->actionInterface()->doAction(c.action);
  settle();
  EXPECT_EQ(clicks, 1);
}

template <class B>
std::function<QAbstractButton*(QWidget*)> maker(bool checkable) {
  return [checkable](QWidget* parent) {
    auto* b = new B(parent);
    b->setText(QStringLiteral("&Go && stop"));
    b->setCheckable(checkable);
    return b;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ButtonAction,
    testing::Values(ButtonCase{"push", maker<QPushButton>(false), QAccessible::Button,
                               QAccessibleActionInterface::pressAction(), false},
                    ButtonCase{"tool", maker<QToolButton>(false), QAccessible::Button,
                               QAccessibleActionInterface::pressAction(), false},
                    ButtonCase{"checkable push (segment)", maker<QPushButton>(true),
                               QAccessible::CheckBox, QAccessibleActionInterface::toggleAction(),
                               true},
                    ButtonCase{"checkable tool (control, zoom)", maker<QToolButton>(true),
                               QAccessible::CheckBox, QAccessibleActionInterface::toggleAction(),
                               true},
                    ButtonCase{"check box (switch)", maker<QCheckBox>(true), QAccessible::CheckBox,
                               QAccessibleActionInterface::toggleAction(), true},
                    ButtonCase{"radio button", maker<QRadioButton>(true), QAccessible::RadioButton,
                               QAccessibleActionInterface::toggleAction(), true}),
    [](const testing::TestParamInfo<ButtonCase>& param) { return testName(param.param.kind); });

// A screen that renders the checked state from its own state after every click: a state
// that refuses the change is what stays shown, whichever way the click came.
TEST(ButtonAction, AScreenThatRendersItsStateDecidesWhatIsChecked) {
  QWidget parent;
  auto* button = new QToolButton(&parent);
  button->setCheckable(true);
  bool allowed = false;
  bool on = false;
  QObject::connect(button, &QAbstractButton::clicked, [&] {
    if (allowed) on = !on;
    button->setChecked(on);  // render
  });
  QAccessibleActionInterface* actions = accessible(button)->actionInterface();
  actions->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  EXPECT_FALSE(accessible(button)->state().checked) << "refused, and shown as refused";
  allowed = true;
  actions->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  EXPECT_TRUE(accessible(button)->state().checked);
  EXPECT_TRUE(on);
}

// One of an exclusive pair already chosen: toggling it again keeps it chosen and still
// clicks, as the mouse does (Qt's own toggle would leave neither chosen or do nothing).
TEST(ButtonAction, AChosenExclusiveButtonStaysChosen) {
  QWidget parent;
  auto* a = new QRadioButton(QStringLiteral("a"), &parent);
  auto* b = new QRadioButton(QStringLiteral("b"), &parent);
  QButtonGroup group;
  group.addButton(a);
  group.addButton(b);
  a->setChecked(true);
  int clicks = 0;
  QObject::connect(a, &QAbstractButton::clicked, [&] { ++clicks; });
  accessible(a)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(a->isChecked());
  accessible(b)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
}

// A button whose press opens its menu (the viewer's resolution menu): the action opens
// it after the request returned.
TEST(ButtonAction, AMenuButtonOpensItsMenu) {
  QWidget parent;
  auto* button = new QToolButton(&parent);
  button->setText(QStringLiteral("分辨率"));
  auto* menu = new QMenu(button);
  menu->addAction(QStringLiteral("1920 × 1080"));
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  parent.show();
  int shown = 0;
  QObject::connect(menu, &QMenu::aboutToShow, [&] {
    ++shown;
    QTimer::singleShot(0, menu, &QMenu::close);
  });
  QAccessibleInterface* face = accessible(button);
  EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
  EXPECT_EQ(face->actionInterface()->actionNames(),
            QStringList{QAccessibleActionInterface::showMenuAction()});
  face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_EQ(shown, 0) << "opened inside the request";
  settle();
  EXPECT_EQ(shown, 1);
}

// A button that holds a button of its own (a saved connection's card and its remove
// button): the inner one is its child and acts through its own action.
TEST(ButtonAction, AButtonInsideAButtonIsReachable) {
  QWidget parent;
  auto* card = new QPushButton(QStringLiteral("10.77.0.2:23456"), &parent);
  auto* remove = new QToolButton(card);
  remove->setAccessibleName(QStringLiteral("移除设备"));
  parent.show();
  int removed = 0;
  QObject::connect(remove, &QToolButton::clicked, [&] { ++removed; });
  QAccessibleInterface* face = accessible(card);
  ASSERT_EQ(face->childCount(), 1);
  QAccessibleInterface* inner = face->child(0);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->object(), remove);
  EXPECT_EQ(face->indexOfChild(inner), 0);
  EXPECT_EQ(inner->parent()->object(), card);
  inner->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_EQ(removed, 1);
}

// A combo box wired as the screens wire theirs (to `activated`): opened through its
// action, an item selected in its list through the item's own action, and the action
// again chooses it; closed with nothing new selected, nothing is chosen.
TEST(ComboBoxAction, ChoosesTheItemSelectedInItsList) {
  QWidget parent;
  auto* box = new QComboBox(&parent);
  box->addItems({QStringLiteral("局域网直连"), QStringLiteral("仅本机"), QStringLiteral("手动")});
  parent.show();
  std::vector<int> chosen;
  QObject::connect(box, &QComboBox::activated, [&](int index) { chosen.push_back(index); });
  QAccessibleInterface* face = accessible(box);
  EXPECT_EQ(face->role(), QAccessible::ComboBox);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("局域网直连"));
  QAccessibleActionInterface* actions = face->actionInterface();
  ASSERT_NE(actions, nullptr);

  actions->doAction(QAccessibleActionInterface::pressAction());
  settle();
  ASSERT_TRUE(box->view()->isVisible());
  QAccessibleInterface* item = face->child(0)->child(2);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("手动"));
  item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  actions->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_EQ(chosen, std::vector<int>{2});
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("手动"));

  actions->doAction(QAccessibleActionInterface::showMenuAction());
  settle();
  ASSERT_TRUE(box->view()->isVisible());
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  settle();
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_EQ(chosen, std::vector<int>{2}) << "closed without a new choice";
}

// A list wired to its current row (the About screen's licences and their text): the item
// selected through its accessible action is the current one, as a click makes it.
TEST(ListAction, TheItemSelectedIsTheCurrentOne) {
  QWidget parent;
  auto* list = new QListWidget(&parent);
  list->addItems(
      {QStringLiteral("libqt6core6"), QStringLiteral("libssl3"), QStringLiteral("zlib")});
  list->setCurrentRow(0);
  parent.show();
  std::vector<int> rows;
  QObject::connect(list, &QListWidget::currentRowChanged, [&](int row) { rows.push_back(row); });
  QAccessibleInterface* item = accessible(list)->child(2);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->actionInterface(), nullptr);
  item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(rows, std::vector<int>{2});
  EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
}

// A field wired as the screens wire theirs: what `textEdited` reported is the value kept.
struct Field {
  Field() {
    edit = new QLineEdit(&parent);
    edit->setText(QStringLiteral("21118"));
    QObject::connect(edit, &QLineEdit::textEdited, [this](const QString& t) {
      kept = t;
      ++edits;
    });
  }
  QAccessibleTextInterface* text() { return accessible(edit)->textInterface(); }
  QAccessibleEditableTextInterface* editable() { return accessible(edit)->editableTextInterface(); }
  QWidget parent;
  QLineEdit* edit;
  QString kept = QStringLiteral("21118");
  int edits = 0;
};

struct EditCase {
  const char* name;
  std::function<void(Field&)> edit;
  const char* shown;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class FieldEdit : public testing::TestWithParam<EditCase> {};

TEST_P(FieldEdit, IsTheUsersEdit) {
  Field f;
  GetParam().edit(f);
  EXPECT_EQ(f.edit->text(), QString::fromUtf8(GetParam().shown));
  EXPECT_EQ(f.kept, f.edit->text()) << "what is kept is what the field shows";
  EXPECT_EQ(f.edits, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FieldEdit,
    testing::Values(
        EditCase{"value",
                 [](Field& f) { accessible(f.edit)->setText(QAccessible::Value, "23456"); },
                 "23456"},
        EditCase{"contents", [](Field& f) { f.editable()->replaceText(0, 5, "23456"); }, "23456"},
        EditCase{"replace", [](Field& f) { f.editable()->replaceText(1, 3, "9"); }, "2918"},
        EditCase{"insert", [](Field& f) { f.editable()->insertText(5, "0"); }, "211180"},
        EditCase{"delete", [](Field& f) { f.editable()->deleteText(3, 5); }, "211"},
        EditCase{"clear", [](Field& f) { accessible(f.edit)->setText(QAccessible::Value, ""); },
                 ""},
        EditCase{"past the end", [](Field& f) { f.editable()->insertText(99, "7"); }, "211187"}),
    [](const testing::TestParamInfo<EditCase>& param) { return testName(param.param.name); });

// The field's own rules hold as for typing: its validator, its length limit; a read-only
// or disabled field takes nothing.
TEST(FieldEdit, KeepsTheFieldsRules) {
  Field f;
  f.edit->setMaxLength(5);
  f.edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), f.edit));
  accessible(f.edit)->setText(QAccessible::Value, QStringLiteral("12a"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("21118"));
  EXPECT_EQ(f.edits, 0);
  accessible(f.edit)->setText(QAccessible::Value, QStringLiteral("1234567"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("12345"));
  EXPECT_EQ(f.kept, QStringLiteral("12345"));

  for (const bool readOnly : {true, false}) {
    Field locked;
    if (readOnly) {
      locked.edit->setReadOnly(true);
    } else {
      locked.edit->setEnabled(false);
    }
    accessible(locked.edit)->setText(QAccessible::Value, QStringLiteral("1"));
    locked.editable()->insertText(0, QStringLiteral("1"));
    EXPECT_EQ(locked.edit->text(), QStringLiteral("21118")) << readOnly;
    EXPECT_EQ(locked.edits, 0);
  }
}

// A password field is read as its mask only; a text set through it is its typing.
TEST(FieldEdit, APasswordFieldShowsItsMaskOnly) {
  Field f;
  f.edit->setEchoMode(QLineEdit::Password);
  accessible(f.edit)->setText(QAccessible::Value, QStringLiteral("hunter2"));
  EXPECT_EQ(f.kept, QStringLiteral("hunter2"));
  EXPECT_TRUE(accessible(f.edit)->state().passwordEdit);
  EXPECT_FALSE(accessible(f.edit)->text(QAccessible::Value).contains(QStringLiteral("hunter")));
  EXPECT_FALSE(f.text()->text(0, f.text()->characterCount()).contains(QStringLiteral("hunter")));
  EXPECT_EQ(f.text()->characterCount(), 7);
}

}  // namespace
