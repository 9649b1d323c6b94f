#include "shell/engine.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace shell {

namespace {

QString resolved(const QString& path, const QString& base) {
  return QFileInfo(path).isAbsolute() ? path : QDir(base).filePath(path);
}

}  // namespace

std::unique_ptr<Engine> Engine::create(const EngineProperties& properties, const QString& base) {
  const QString application = resolved(properties.application, base);
  if (!QFileInfo(application).isFile()) return nullptr;
  void* library = ::dlopen(QFile::encodeName(application).constData(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  const auto entry = reinterpret_cast<VelmoraAppEntry>(::dlsym(library, VELMORA_APP_ENTRY_NAME));
  if (entry == nullptr) {
    ::dlclose(library);  // nothing of it ran
    return nullptr;
  }
  return std::unique_ptr<Engine>(
      new Engine(resolved(properties.assetsFolder, base), application, entry));
}

std::unique_ptr<ViewController> ViewController::create(std::unique_ptr<Engine> engine, QSize size) {
  if (engine == nullptr || size.isEmpty()) return nullptr;
  return std::unique_ptr<ViewController>(new ViewController(std::move(engine), size));
}

ViewController::~ViewController() {
  // The view the controller still owns (one never taken) goes with it.
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

QWidget* ViewController::view() {
  if (!asked_) {
    asked_ = true;
    view_ = static_cast<QWidget*>(engine_->entry()());
    if (view_ != nullptr) view_->resize(size_);
  }
  return view_;
}

void ViewController::redraw() {
  if (view_ != nullptr) view_->update();
}

}  // namespace shell
