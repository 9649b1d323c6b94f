// A small form for the AI share's accessibility tests: a text field, a password field, a
// button that reports the field's text, a disabled button and a check box. Prints
// "window <X window id>" once shown, and "clicked <text>" at each click of the button.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Anmeldung");
  auto* layout = new QVBoxLayout(&window);
  auto* name = new QLineEdit;
  name->setAccessibleName("Name");
  auto* password = new QLineEdit;
  password->setEchoMode(QLineEdit::Password);
  password->setText("hunter2");
  password->setAccessibleName("Password");
  auto* submit = new QPushButton("Submit");
  auto* archive = new QPushButton("Archive");
  archive->setEnabled(false);
  layout->addWidget(name);
  layout->addWidget(password);
  layout->addWidget(submit);
  layout->addWidget(archive);
  layout->addWidget(new QCheckBox("Subscribe"));
  QObject::connect(submit, &QPushButton::clicked, [name] {
    std::printf("clicked %s\n", name->text().toUtf8().constData());
    std::fflush(stdout);
  });
  window.setGeometry(20, 20, 300, 220);
  window.show();
  std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  return QApplication::exec();
}
