#pragma once
// The common part of the application module: the library module underneath, the message
// boxes, the single-instance mutex and the language choice. `T` is the program's module
// class, which supplies Run.
//
// Threadsafety: user-interface thread only; constructed before the entry point runs.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "language/language_module.h"
#include "platform/paths.h"
#include "platform/win32/wide_text.h"
#include "shell/exe_module.h"
#include "shell/framework/app_module.h"
#include "shell/language_choice.h"

template <class T>
class IExeModuleImpl : public CAppModule {
 public:
  // The severity captions come from the program's own string table: no language module
  // is loaded yet.
  IExeModuleImpl() : languageId(GetThreadLocale()) {}
  IExeModuleImpl(const IExeModuleImpl&) = delete;
  IExeModuleImpl& operator=(const IExeModuleImpl&) = delete;
  ~IExeModuleImpl() {
    if (instanceMutex) ReleaseMutex(instanceMutex);
    if (languageModule) UseLanguageModule(nullptr);
  }

  HRESULT Init(const char*) {
    ReadLanguageId(kLanguageKey, languageId);
    // Without a known folder of its own the program takes no language module: a search
    // along the library path could map anybody's kt*.dll.
    const std::string folder = ProgramFolder();
    if (folder.empty()) return S_OK;
    SetCurrentDirectoryW(platform::WideFromUtf8(folder).c_str());
    const std::string name = LanguageModuleName(folder, languageId);
    if ((languageModule = LanguageModule::Read(name))) {
      UseLanguageModule(languageModule.get());
      SetThreadLocale(languageId);
      resourceModulePath = name;
    }
    return S_OK;
  }

  // The file the current resources come from: the language module, or the program.
  std::string ResourceModulePath() const {
    if (!resourceModulePath.empty()) return resourceModulePath;
    std::string path;
    platform::GetExecutablePath(path);
    return path;
  }

  // Owner, captions and the boxes themselves (owner null, so the boxes have none).
  CModuleMessages messages;
  HANDLE instanceMutex = nullptr;
  std::uint32_t languageId;

 private:
  // The module is read as a file, not loaded, so the path it was read from is kept for
  // the help file.
  std::string resourceModulePath;
  std::unique_ptr<LanguageModule> languageModule;
};
