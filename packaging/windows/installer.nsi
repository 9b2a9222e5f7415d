; The Windows installer of the dashboard, built on Debian with makensis by
; scripts/build-windows: a per-user install without administrator rights into
; %LOCALAPPDATA%\Programs\papyrn-dashboard (writable, not synced by OneDrive),
; Start-menu entries, an optional desktop shortcut, an entry in "앱 및 기능"
; with an uninstaller that keeps the state folder unless asked, and a check
; for the WebView2 runtime. Installing over an older version keeps the state.
; With the watcher (WITH_WATCHER): the shortcuts start the background program
; papyrn-background.exe with --open (it opens the window, and starts first
; when it is not running), a Startup entry (on unless unticked) starts it at
; log-in, and a page asks for the folder it watches. The settings file is the
; user's: the page's choice is written into it only when it is not the preset,
; as its one PAPYRN_WATCH_DIR line, and no other byte of it changes. A silent
; install takes the folder from /WATCHDIR=<folder>.
;   makensis -DSTAGE=<folder with the programs> -DVERSION=x.y.z -DOUTFILE=<setup.exe>
;            -DICON=<papyrn.ico> -DSETTINGS=<papyrn_env.ps1 template> [-DWITH_WATCHER] installer.nsi

Unicode true
; 64-bit like the programs, and runnable where only 64-bit Wine is installed.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"

!define PRODUCT "공문 처리 대시보드"
!define FOLDER "papyrn-dashboard"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${FOLDER}"
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${FOLDER}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1042 "FileDescription" "${PRODUCT} 설치 프로그램"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "CompanyName" "papyrn"
VIAddVersionKey /LANG=1042 "LegalCopyright" "papyrn"

!ifdef WITH_WATCHER
  ; What the shortcuts start: the dashboard's window through the background
  ; program, which watches the folder while the window is closed too.
  !define OPENER "papyrn-background.exe"
  !define OPENER_ARGUMENTS "--open"
!else
  !define OPENER "papyrn-dashboard.exe"
  !define OPENER_ARGUMENTS ""
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${OPENER}"
!define MUI_FINISHPAGE_RUN_PARAMETERS "${OPENER_ARGUMENTS}"
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} 실행"

Var BackgroundWasRunning  ; "1" when the installer closed a running background program
!ifdef WITH_WATCHER
  !addincludedir "${__FILEDIR__}"
  !include "watch_dir.nsh"
!endif

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!ifdef WITH_WATCHER
  !define MUI_PAGE_HEADER_TEXT "공문 폴더"
  !define MUI_PAGE_HEADER_SUBTEXT "새 공문을 찾아볼 폴더를 고르세요."
  !define MUI_DIRECTORYPAGE_TEXT_TOP "이 폴더에 저장되는 공문이 대시보드에 카드로 올라옵니다. 기본은 이 사용자의 다운로드 폴더이며(옮겨도 따라갑니다), 다운로드 폴더에서는 한글(HWP, HWPX)과 PDF 파일만 가져옵니다. 다른 폴더를 고르면 설정 파일(config\papyrn_env.ps1)에 적습니다."
  !define MUI_DIRECTORYPAGE_TEXT_DESTINATION "지켜볼 폴더"
  !define MUI_DIRECTORYPAGE_VARIABLE $WatchDir
  !define MUI_PAGE_CUSTOMFUNCTION_PRE WatchPagePre
  !define MUI_PAGE_CUSTOMFUNCTION_SHOW WatchPageShow
  !insertmacro MUI_PAGE_DIRECTORY
!endif
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

; The programs, each checked for being in use before it is replaced or
; removed: a running program cannot be overwritten. The dashboard's own windows
; are asked to close; anything still running makes the user close it.
!macro PROGRAMS_IN_USE RESULT
  StrCpy ${RESULT} ""
  !insertmacro PROGRAM_IN_USE ${RESULT} "papyrn-dashboard.exe"
  !insertmacro PROGRAM_IN_USE ${RESULT} "papyrn-dashboard-server.exe"
  !insertmacro PROGRAM_IN_USE ${RESULT} "papyrn-dashboard-sample.exe"
  !insertmacro PROGRAM_IN_USE ${RESULT} "papyrn-extract.exe"
  !insertmacro PROGRAM_IN_USE ${RESULT} "papyrn.exe"
  !insertmacro PROGRAM_IN_USE ${RESULT} "papyrn-background.exe"
!macroend

!macro PROGRAM_IN_USE RESULT FILE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    ClearErrors
    FileOpen $R9 "$INSTDIR\${FILE}" a
    ${If} ${Errors}
      StrCpy ${RESULT} "${RESULT}$\r$\n  ${FILE}"
    ${Else}
      FileClose $R9
    ${EndIf}
  ${EndIf}
!macroend

!macro CLOSE_RUNNING
  ; The background program ends once what it is writing is written; its
  ; window goes first, its file is free a moment later.
  StrCpy $BackgroundWasRunning ""
  FindWindow $R8 "PapyrnBackground"
  ${If} $R8 <> 0
    StrCpy $BackgroundWasRunning 1
    SendMessage $R8 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    StrCpy $R6 0
    ${Do}
      Sleep 250
      IntOp $R6 $R6 + 1
      FindWindow $R8 "PapyrnBackground"
      ${If} $R8 = 0
      ${OrIf} $R6 >= 120
        ${ExitDo}
      ${EndIf}
    ${Loop}
  ${EndIf}
  FindWindow $R8 "PapyrnDashboardWindow"
  ${If} $R8 <> 0
    SendMessage $R8 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${EndIf}
  FindWindow $R8 "PapyrnDashboardNotice"
  ${If} $R8 <> 0
    SendMessage $R8 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${EndIf}
  StrCpy $R6 0
  ${Do}
    !insertmacro PROGRAMS_IN_USE $R7
    ${If} $R7 == ""
      ${ExitDo}
    ${EndIf}
    ; A program asked to close is given ten seconds before the user is asked.
    ${If} $R6 < 40
      IntOp $R6 $R6 + 1
      Sleep 250
      ${Continue}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "다음 프로그램이 실행 중입니다. 프로그램(콘솔 창 포함)을 닫은 뒤 [다시 시도]를 누르세요.$\r$\n$R7" \
      /SD IDCANCEL IDRETRY +2
    Abort "실행 중인 프로그램을 닫지 않아 중단했습니다."
  ${Loop}
!macroend

Function .onInit
  SetShellVarContext current
!ifdef WITH_WATCHER
  Call PrepareWatchDir
!endif
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "${PRODUCT} (필수)" SecMain
  SectionIn RO
  !insertmacro CLOSE_RUNNING
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  ; The settings file is the user's: written once, never replaced.
  CreateDirectory "$INSTDIR\config"
  SetOverwrite off
  File "/oname=$INSTDIR\config\papyrn_env.ps1" "${SETTINGS}"
  SetOverwrite on
!ifdef WITH_WATCHER
  Call WriteWatchDir
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The optional entries come back below only when their boxes are ticked.
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  ; An older version's Startup entry and watcher entry started the console program.
  Delete "$SMSTARTUP\공문 감시.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\공문 감시.lnk"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\${OPENER}" "${OPENER_ARGUMENTS}" \
    "$INSTDIR\${OPENER}" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\설정 파일 열기.lnk" "$WINDIR\notepad.exe" \
    '"$INSTDIR\config\papyrn_env.ps1"'
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} 제거.lnk" "$INSTDIR\uninstall.exe"
!ifdef WITH_WATCHER
  ; The console watcher stays for those who want its lines.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\공문 감시 (콘솔 창).lnk" "$INSTDIR\papyrn.exe" "" "$INSTDIR\papyrn.exe" 0
!endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "papyrn"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\papyrn-dashboard.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  Call CheckWebView2
SectionEnd

Section "바탕 화면 바로 가기" SecDesktop
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${OPENER}" "${OPENER_ARGUMENTS}" "$INSTDIR\${OPENER}" 0
SectionEnd

!ifdef WITH_WATCHER
Section "로그인할 때 공문 감시 시작" SecStartup
  CreateShortcut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\papyrn-background.exe" "" "$INSTDIR\papyrn-background.exe" 0
SectionEnd

; The background program that the install closed runs again, as before.
Section "-Restart"
  ${If} $BackgroundWasRunning == 1
    Exec '"$INSTDIR\papyrn-background.exe"'
  ${EndIf}
SectionEnd
!endif

; The window uses the WebView2 runtime where one of these keys names a version.
Function CheckWebView2
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  SetRegView lastused
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    MessageBox MB_OK|MB_ICONINFORMATION \
      "이 PC에는 Microsoft Edge WebView2 런타임이 없어 대시보드가 자체 창 대신 Microsoft Edge 창에서 열립니다.$\r$\n$\r$\n자체 창으로 쓰려면 WebView2 런타임(Evergreen)을 설치하세요:$\r$\nhttps://developer.microsoft.com/microsoft-edge/webview2/" \
      /SD IDOK
  ${EndIf}
FunctionEnd

LangString DESC_Main ${LANG_KOREAN} "대시보드 프로그램과 시작 메뉴 항목"
LangString DESC_Desktop ${LANG_KOREAN} "바탕 화면에 대시보드 바로 가기를 만듭니다"
!ifdef WITH_WATCHER
LangString DESC_Startup ${LANG_KOREAN} "Windows에 로그인하면 공문 감시를 알림 영역에서 시작합니다(창 없이 동작)"
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} $(DESC_Main)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_Desktop)
!ifdef WITH_WATCHER
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartup} $(DESC_Startup)
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The programs and what the installer made go; the state folder (database,
; memos, marks, chat) and the settings stay unless the box below is ticked.
Section "un.${PRODUCT} 프로그램" UnSecMain
  SectionIn RO
  !insertmacro CLOSE_RUNNING
  Delete "$INSTDIR\papyrn-dashboard.exe"
  Delete "$INSTDIR\papyrn-dashboard-server.exe"
  Delete "$INSTDIR\papyrn-dashboard-sample.exe"
  Delete "$INSTDIR\papyrn-extract.exe"
  Delete "$INSTDIR\papyrn.exe"
  Delete "$INSTDIR\papyrn-background.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\GPL-3.txt"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\share"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMSTARTUP\공문 감시.lnk"
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  RMDir "$INSTDIR\config"
  RMDir "$INSTDIR"
SectionEnd

Section /o "un.기록(state 폴더)과 설정 파일도 삭제" UnSecState
  RMDir /r "$INSTDIR\state"
  RMDir /r "$INSTDIR\config"
  RMDir "$INSTDIR"
SectionEnd
