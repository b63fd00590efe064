// Opening a document through the desktop's shell, so that its program runs unelevated.
#include "win/desktop_shell.h"

#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "win/code_page.h"
#include "win/handles.h"

namespace tessival {

namespace {

// Releases a COM interface once; the few lines this file needs of a COM pointer.
template <typename T>
class CComRef {
public:
    CComRef() = default;
    ~CComRef() {
        // Null when the call that should have filled it failed or was never reached.
        if (m_p) m_p->Release();
    }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands out the raw slot without releasing what it holds, so fill each reference only once,
    // while it is empty.
    T** put() { return &m_p; }
    void** put_void() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

// COM for one call on this thread; a thread whose apartment is already set keeps it.
class CComScope {
public:
    CComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~CComScope() {
        // Each successful CoInitializeEx, S_FALSE for an apartment already set included, needs its
        // own CoUninitialize. RPC_E_CHANGED_MODE is a failure and added no count, so it must not
        // be balanced here.
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;
    // RPC_E_CHANGED_MODE: the thread is in the multithreaded apartment, which serves as well.
    bool Usable() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_hr;
};

// Walks from the list of shell windows to the desktop's view and on to its Application object,
// each interface obtained from the one before; the first failure ends the walk before anything is
// run. COM must be initialised on this thread, and stay so until the references here are released.
bool ExecuteFromDesktop(const std::wstring& path, const std::wstring& verb) {
    CComRef<IShellWindows> windows;
    if (FAILED(
            CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.put_void())))
        return false;
    VARIANT location;
    VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = 0; // CSIDL_DESKTOP
    // Stays VT_EMPTY: the location alone says which window is meant.
    VARIANT root;
    VariantInit(&root);
    long hwnd = 0;
    CComRef<IDispatch> desktop;
    // S_FALSE: no desktop window is registered.
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH, desktop.put()) != S_OK ||
        !desktop)
        return false;
    CComRef<IServiceProvider> provider;
    if (FAILED(desktop->QueryInterface(IID_IServiceProvider, provider.put_void()))) return false;
    CComRef<IShellBrowser> browser;
    if (FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void()))) return false;
    CComRef<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.put())) || !view) return false;
    CComRef<IDispatch> background;
    // SVGIO_BACKGROUND asks for the object of the view itself, not of the items or the selection
    // in it.
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void()))) return false;
    CComRef<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.put_void()))) return false;
    CComRef<IDispatch> application;
    // This object lives in the shell's process, so what it starts takes the shell's token and not
    // that of this process.
    if (FAILED(folderView->get_Application(application.put())) || !application) return false;
    CComRef<IShellDispatch2> shell;
    if (FAILED(application->QueryInterface(IID_IShellDispatch2, shell.put_void()))) return false;

    const CUniqueBstr file(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
    const CUniqueBstr operation(SysAllocStringLen(verb.data(), static_cast<UINT>(verb.size())));
    // args and dir stay VT_EMPTY, which passes no arguments and leaves the working folder to the
    // shell.
    VARIANT args, dir, op, show;
    VariantInit(&args);
    VariantInit(&dir);
    VariantInit(&op);
    op.vt = VT_BSTR;
    // Borrowed: operation still owns the string and frees it, so op must not be given to
    // VariantClear.
    op.bstrVal = operation.get();
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOW;
    return SUCCEEDED(shell->ShellExecute(file.get(), args, dir, op, show));
}

} // namespace

bool IsProcessElevated() {
    HANDLE raw = nullptr;
    // A token that can't be opened or queried is reported as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    const CUniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
    return elevation.TokenIsElevated != 0;
}

bool ShellExecuteFromDesktop(const std::string& path, const char* verb) {
    const std::wstring widePath = ToWide(CP_ACP, path);
    if (widePath.empty()) return false;
    // Declared before the call so that it outlives every interface used there: they are released
    // on return, and only then does the destructor uninitialise COM.
    const CComScope com;
    if (!com.Usable()) return false;
    return ExecuteFromDesktop(widePath, ToWide(CP_ACP, verb));
}

} // namespace tessival
