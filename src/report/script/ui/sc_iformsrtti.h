#pragma once

// The forms module: modal results, cursors, border styles, key codes and alignments; the
// control, list, form and application classes with their events; the object "Application".

#include "report/script/sc_iinterpreter.h"

class TscFormsFunctions : public TscRTTIModule {
public:
    explicit TscFormsFunctions(TscScript* script);
};

std::unique_ptr<TscRTTIModule> CreateFormsFunctions(TscScript* script);

// Registers the class library's modules and the graphics module (fonts, colours, pens,
// brushes, canvases, bitmaps) in the module list, but not the forms: enough for tools that run
// reports without windows; idempotent. Scripts that use the graphics classes need a
// QGuiApplication. Called before the report classes join the list, whose picture classes
// derive from the graphics module's TGraphic.
void RegisterScriptGraphicsModules();

// Registers every binding module of the class library in the module list, in the order the
// system, ini-file, base-class, dialog, graphics and forms modules; idempotent. Scripts that
// use the forms classes need a QApplication.
void RegisterScriptUiModules();
