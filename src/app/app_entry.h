/* The one C entry of the application library data/app.so, which the desktop program's
 * engine layer loads from its own folder and calls on the UI thread after QApplication
 * exists.
 *
 * velmora_app_main builds the application (its fonts' licences registered, its theme set)
 * and returns its root view: a QWidget without a parent, which the caller parents into its
 * main window and owns from then on. It returns null when no view can be made. It reads no
 * command line. Call it at most once per process.
 */
#ifndef VELMORA_APP_ENTRY_H
#define VELMORA_APP_ENTRY_H

#ifdef __cplusplus
extern "C" {
#endif

#define VELMORA_APP_ENTRY_NAME "velmora_app_main"

typedef void* (*VelmoraAppEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
