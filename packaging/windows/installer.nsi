; The reader's Windows installer: a per-user installation (no administrator rights) under the
; user's programs folder, with Start-menu and desktop shortcuts and an uninstaller registered
; with the system. The update flow starts it with "/P /R /UPDATE /ARGS ...":
;   /P       passive: progress only, no questions, closes when done
;   /S       silent: nothing shown (NSIS's own switch)
;   /R       start the reader when done
;   /UPDATE  over an existing installation: the shortcuts stay as the user left them
;   /ARGS    everything after it is passed to the started reader
; The user's data (the web view's folder under the local application data) is never touched.
; The reader needs the Evergreen WebView2 Runtime: when no runtime is installed, the installer
; downloads Microsoft's bootstrapper and runs it silently for the current user; if that fails it
; says so with the address, and still installs the reader (which then names the runtime too).
;
; makensis -DVERSION=31.36.0 -DPROGRAM=<patched quenlor.exe> -DLOADER=<WebView2Loader.dll>
;          -DICON=<icon.ico> -DOUTFILE=<Quenlor_31.36.0_x64-setup.exe> installer.nsi
; Signed releases add -DAUTHENTICODE_SIGN=<authenticode_sign.sh> -DAUTHENTICODE_CERT=<chain>
; -DAUTHENTICODE_KEY=<key> -DAUTHENTICODE_TIMESTAMP=<server or nothing>: the uninstaller is signed
; before it is packed, the installer once it is written.
; Test builds only: -DWEBVIEW2_BOOTSTRAPPER_URL=<address of a stand-in> and
; -DTEST_MESSAGE_LOG=<file> (the runtime step's messages are also written there, because a
; silent installer shows none).

Unicode true
Target amd64-unicode
!ifdef AUTHENTICODE_SIGN
  !uninstfinalize '"${AUTHENTICODE_SIGN}" "${AUTHENTICODE_CERT}" "${AUTHENTICODE_KEY}" "%1" "${AUTHENTICODE_TIMESTAMP}"' = 0
  !finalize '"${AUTHENTICODE_SIGN}" "${AUTHENTICODE_CERT}" "${AUTHENTICODE_KEY}" "%1" "${AUTHENTICODE_TIMESTAMP}"' = 0
!endif
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
${StrStr}

!define PRODUCT "Quenlor"
!define COMPANY "zelk"
!define IDENTIFIER "com.zelk.desktop"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!ifndef WEBVIEW2_BOOTSTRAPPER_URL
  !define WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright ${COMPANY}"

Var Passive
Var Restart
Var Update
Var ReaderArgs

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_PAGE_CUSTOMFUNCTION_PRE skip_when_unattended
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The update flow restarts the reader itself (/R); a silent install shows no page at all.
!define MUI_PAGE_CUSTOMFUNCTION_PRE skip_when_unattended
!define MUI_FINISHPAGE_RUN "$INSTDIR\quenlor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(run_reader)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString run_reader ${LANG_ENGLISH} "Run Quenlor"
LangString run_reader ${LANG_SIMPCHINESE} "运行 Quenlor"
LangString runtime_checking ${LANG_ENGLISH} "Installing the Microsoft Edge WebView2 Runtime..."
LangString runtime_checking ${LANG_SIMPCHINESE} "正在安装 Microsoft Edge WebView2 运行时……"
LangString runtime_failed ${LANG_ENGLISH} "The Microsoft Edge WebView2 Runtime, which Quenlor needs, could not be installed ($R1). Quenlor has been installed; to read with it, download and run the runtime's installer from:$\r$\n${WEBVIEW2_BOOTSTRAPPER_URL}"
LangString runtime_failed ${LANG_SIMPCHINESE} "无法安装 Quenlor 所需的 Microsoft Edge WebView2 运行时（$R1）。Quenlor 已经安装；要使用它阅读，请从以下地址下载并运行该运行时的安装程序：$\r$\n${WEBVIEW2_BOOTSTRAPPER_URL}"
LangString runtime_download_failed ${LANG_ENGLISH} "download failed, error $R0"
LangString runtime_download_failed ${LANG_SIMPCHINESE} "下载失败，错误 $R0"
LangString runtime_setup_failed ${LANG_ENGLISH} "its installer ended with status $R0"
LangString runtime_setup_failed ${LANG_SIMPCHINESE} "其安装程序以状态 $R0 结束"
LangString runtime_still_missing ${LANG_ENGLISH} "it is still missing after its installer ran"
LangString runtime_still_missing ${LANG_SIMPCHINESE} "其安装程序运行后仍未找到该运行时"

; The switches are read from the text before "/ARGS" only, so the reader's own arguments can
; never be taken for one.
Function .onInit
  ${GetParameters} $0
  StrCpy $ReaderArgs ""
  StrCpy $1 $0
  ${StrStr} $2 " $0 " " /ARGS"
  ${If} $2 != ""
    StrLen $3 $2
    StrLen $4 " $0 "
    IntOp $4 $4 - $3
    StrCpy $1 " $0 " $4          ; the switches
    StrCpy $ReaderArgs $2 "" 6   ; after " /ARGS"
    ; trim the blanks the wrapping added
    StrCpy $5 $ReaderArgs 1
    ${If} $5 == " "
      StrCpy $ReaderArgs $ReaderArgs "" 1
    ${EndIf}
    StrCpy $5 $ReaderArgs "" -1
    ${If} $5 == " "
      StrCpy $ReaderArgs $ReaderArgs -1
    ${EndIf}
  ${EndIf}
  StrCpy $1 " $1 "
  ${StrStr} $2 $1 " /P "
  ${If} $2 != ""
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
  ${StrStr} $2 $1 " /R "
  ${If} $2 != ""
    StrCpy $Restart 1
  ${EndIf}
  ${StrStr} $2 $1 " /UPDATE "
  ${If} $2 != ""
    StrCpy $Update 1
  ${EndIf}
  IfSilent 0 +2
    SetAutoClose true
FunctionEnd

Function skip_when_unattended
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; The installed Evergreen runtime's version in $0, empty when there is none: "pv" under
; EdgeUpdate's client key of the runtime, machine-wide (either registry view) or for this user.
; "0.0.0.0" is what an uninstalled runtime leaves behind.
!define WEBVIEW2_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
Function webview2_runtime_version
  SetRegView 32
  ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT_KEY}" "pv"
  SetRegView 64
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

; Downloads the bootstrapper with the system's own downloader (URLDownloadToFile): it speaks
; HTTPS with the system's certificates, proxy and proxy login, and needs no plug-in that Debian's
; NSIS lacks (its NSISdl has no HTTPS). The bootstrapper then installs the runtime for this user.
Function install_webview2_runtime
  Call webview2_runtime_version
  ${If} $0 != ""
    Return
  ${EndIf}
  DetailPrint "$(runtime_checking)"
  InitPluginsDir
  StrCpy $R2 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  System::Call 'urlmon::URLDownloadToFileW(p 0, w "${WEBVIEW2_BOOTSTRAPPER_URL}", w R2, i 0, p 0) i .R0'
  ${If} $R0 != 0
    StrCpy $R1 "$(runtime_download_failed)"
    Goto failed
  ${EndIf}
  ClearErrors
  ExecWait '"$R2" /silent /install' $R0
  ${If} ${Errors}
  ${OrIf} $R0 != 0
    StrCpy $R1 "$(runtime_setup_failed)"
    Goto failed
  ${EndIf}
  Call webview2_runtime_version
  ${If} $0 != ""
    Return
  ${EndIf}
  StrCpy $R1 "$(runtime_still_missing)"
  failed:
  DetailPrint "$(runtime_failed)"
  !ifdef TEST_MESSAGE_LOG
    FileOpen $R3 "${TEST_MESSAGE_LOG}" a
    FileWriteUTF16LE $R3 "$(runtime_failed)$\r$\n"
    FileClose $R3
  !endif
  MessageBox MB_OK|MB_ICONEXCLAMATION "$(runtime_failed)" /SD IDOK
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  ; A running reader holds its file: the update flow ends it before starting us, but wait a
  ; moment for it to be gone. "try" makes a held file an error to wait on instead of the
  ; Abort/Retry/Ignore question.
  SetOverwrite try
  StrCpy $9 0
  retry:
  ClearErrors
  File "/oname=quenlor.exe" "${PROGRAM}"
  ${If} ${Errors}
    IntOp $9 $9 + 1
    ${If} $9 < 20
      Sleep 500
      Goto retry
    ${EndIf}
    Abort "Cannot replace $INSTDIR\quenlor.exe"
  ${EndIf}
  SetOverwrite on
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${IfNot} $Update == 1
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quenlor.exe"
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\quenlor.exe"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quenlor.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call install_webview2_runtime

  ${If} $Restart == 1
    Exec '"$INSTDIR\quenlor.exe" $ReaderArgs'
  ${EndIf}
SectionEnd

; Removes what the installer put in place and nothing else: the web view's data under the local
; application data folder (the reading positions and settings) stays.
Section "Uninstall"
  Delete "$INSTDIR\quenlor.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
