; The reader's Windows installer: a per-user installation (no administrator rights) under the
; user's programs folder, with Start-menu and desktop shortcuts and an uninstaller registered
; with the system. The update flow starts it with "/P /R /UPDATE /ARGS ...":
;   /P       passive: progress only, no questions, closes when done
;   /S       silent: nothing shown (NSIS's own switch)
;   /R       start the reader when done
;   /UPDATE  over an existing installation: the shortcuts stay as the user left them
;   /ARGS    everything after it is passed to the started reader
; The user's data (the web view's folder under the local application data) is never touched.
;
; makensis -DVERSION=31.36.0 -DPROGRAM=<patched quenlor.exe> -DLOADER=<WebView2Loader.dll>
;          -DICON=<icon.ico> -DOUTFILE=<Quenlor_31.36.0_x64-setup.exe> installer.nsi

Unicode true
Target amd64-unicode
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
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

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

Section "Install"
  SetOutPath "$INSTDIR"
  ; A running reader holds its file: the update flow ends it before starting us, but wait a
  ; moment for it to be gone.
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
