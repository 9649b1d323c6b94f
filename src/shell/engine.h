// The engine layer: the application library data/app.so and the view it gives.
//
// Engine::create resolves the properties' relative paths against the program's folder,
// loads the application library and finds its entry (src/app/app_entry.h); a missing
// library or entry gives none. The library stays loaded for the life of the process (its
// Qt types and objects may outlive any unload point). A ViewController is made for one
// engine and a client size; view() calls the entry once and keeps the root widget it gives
// until the caller takes it. UI thread only, after QApplication exists.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

#include "app/app_entry.h"

namespace shell {

struct EngineProperties {
  QString assetsFolder = QStringLiteral("data/vantle_assets");
  QString application = QStringLiteral("data/app.so");
};

class Engine {
 public:
  // `base` is the folder that relative paths start from.
  static std::unique_ptr<Engine> create(const EngineProperties& properties, const QString& base);

  const QString& assetsFolder() const { return assetsFolder_; }
  const QString& application() const { return application_; }
  VelmoraAppEntry entry() const { return entry_; }

 private:
  Engine(QString assets, QString app, VelmoraAppEntry appEntry)
      : assetsFolder_(std::move(assets)), application_(std::move(app)), entry_(appEntry) {}
  QString assetsFolder_;
  QString application_;
  VelmoraAppEntry entry_;
};

class ViewController {
 public:
  // None for an empty size. The controller owns the engine.
  static std::unique_ptr<ViewController> create(std::unique_ptr<Engine> engine, QSize size);
  ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The application's root view, made on the first call at the controller's size; null
  // when the application gives none. Owned by the controller until parented elsewhere.
  QWidget* view();
  // Asks the view to draw again.
  void redraw();
  const Engine& engine() const { return *engine_; }

 private:
  ViewController(std::unique_ptr<Engine> engine, QSize size)
      : engine_(std::move(engine)), size_(size) {}
  std::unique_ptr<Engine> engine_;
  QSize size_;
  bool asked_ = false;
  QPointer<QWidget> view_;
};

}  // namespace shell
