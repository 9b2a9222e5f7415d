; The folder the background program watches: the installer's page offers what
; the settings file sets, else the Downloads known folder (FOLDERID_Downloads,
; which follows a moved 다운로드). A choice other than the offered one is
; written as the file's PAPYRN_WATCH_DIR line, in place of the line that sets
; it or after the file's last line; choosing the Downloads folder over a set
; folder comments that line out, so that a moved 다운로드 is followed again.
; Every other byte of the file stays as it was: lines are copied as bytes and
; read as UTF-8 only to find the setting, by the rules the programs read the
; file with ($env:NAME = "value" or 'value', `-escapes in double quotes,
; doubled quotes, blanks and a comment after it; a later line wins).

!define WATCH_NAME "PAPYRN_WATCH_DIR"
!define SETTINGS_FILE "$INSTDIR\config\papyrn_env.ps1"
; A longer line is copied in pieces and never read as the setting.
!define LINE_BYTES 16384
!define OUT_BYTES 4096

Var WatchDir        ; the page's folder
Var WatchPreset     ; what the page offered
Var WatchPresetFor  ; the install folder whose settings file the offer was read from
Var WatchOption     ; /WATCHDIR= of the command line, for a silent install
Var Downloads
Var LineBytes       ; a buffer of LINE_BYTES: the line read last, its line end included
Var LineLength      ; its bytes in LineBytes; 0 at the end of the file
Var LineTextBytes   ; the bytes before its line end
Var LineWide        ; a buffer of NSIS_MAX_STRLEN UTF-16 units
Var LineText        ; the line as text, without its line end
Var OutBytes        ; a buffer of OUT_BYTES for text written as UTF-8
Var SetsWatchDir    ; 1 when LineText sets PAPYRN_WATCH_DIR
Var SetValue        ; the value it sets
Var Backtick        ; PowerShell's escape character, which LogicLib's own quoting cannot take

Function PrepareWatchDir
  StrCpy $Backtick "`"
  System::Alloc ${LINE_BYTES}
  Pop $LineBytes
  System::Alloc 2048
  Pop $LineWide
  System::Alloc ${OUT_BYTES}
  Pop $OutBytes
  Call FindDownloads
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/WATCHDIR=" $WatchOption
  ${If} ${Errors}
    StrCpy $WatchOption ""
  ${EndIf}
  Call FindWatchPreset
  ${If} $WatchOption != ""
    StrCpy $WatchDir $WatchOption
  ${Else}
    StrCpy $WatchDir $WatchPreset
  ${EndIf}
FunctionEnd

Function FindDownloads
  StrCpy $Downloads "$PROFILE\Downloads"
  StrCpy $1 0
  System::Call 'shell32::SHGetKnownFolderPath(g "{374DE290-123F-4565-9164-39C4925E467B}", i 0, p 0, *p .r1) i .r2'
  ${If} $2 = 0
    System::Call 'kernel32::lstrcpynW(w .r3, p r1, i ${NSIS_MAX_STRLEN})'
    StrCpy $Downloads $3
  ${EndIf}
  System::Call 'ole32::CoTaskMemFree(p r1)'
FunctionEnd

; The page after the install folder's: the offer is read again when that
; folder changed (its settings file may set another folder).
Function WatchPagePre
  ${If} $WatchPresetFor != $INSTDIR
    Call FindWatchPreset
    ${If} $WatchOption == ""
      StrCpy $WatchDir $WatchPreset
    ${EndIf}
  ${EndIf}
FunctionEnd

; A folder to watch needs no disk space: the page's space lines go.
Function WatchPageShow
  FindWindow $1 "#32770" "" $HWNDPARENT
  GetDlgItem $2 $1 1023
  ShowWindow $2 ${SW_HIDE}
  GetDlgItem $2 $1 1024
  ShowWindow $2 ${SW_HIDE}
FunctionEnd

; The next line of the file open as $0 into LineBytes. Uses $1, $2.
Function ReadLine
  StrCpy $LineLength 0
  ${Do}
    ${If} $LineLength >= ${LINE_BYTES}
      ${ExitDo}
    ${EndIf}
    ClearErrors
    FileReadByte $0 $1
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    IntPtrOp $2 $LineBytes + $LineLength
    System::Call "*$2(&i1 r1)"
    IntOp $LineLength $LineLength + 1
    ${If} $1 = 10
      ${ExitDo}
    ${EndIf}
  ${Loop}
FunctionEnd

; The byte at LineBytes + $3 into $4. Uses $2.
Function LineByte
  IntPtrOp $2 $LineBytes + $3
  System::Call "*$2(&i1 .r4)"
  IntOp $4 $4 & 255
FunctionEnd

; 1 in $5 when the line read last ends with its line end. Uses $2 to $4.
Function LineEnded
  StrCpy $5 0
  ${If} $LineLength > 0
    IntOp $3 $LineLength - 1
    Call LineByte
    ${If} $4 = 10
      StrCpy $5 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; LineText and LineTextBytes of the line read last. Uses $2 to $7.
Function LineAsText
  StrCpy $LineTextBytes $LineLength
  ${If} $LineTextBytes > 0
    IntOp $3 $LineTextBytes - 1
    Call LineByte
    ${If} $4 = 10
      StrCpy $LineTextBytes $3
      ${If} $LineTextBytes > 0
        IntOp $3 $LineTextBytes - 1
        Call LineByte
        ${If} $4 = 13
          StrCpy $LineTextBytes $3
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $LineText ""
  ${If} $LineTextBytes > 0
    IntOp $6 ${NSIS_MAX_STRLEN} - 1
    System::Call "kernel32::MultiByteToWideChar(i 65001, i 0, p $LineBytes, i $LineTextBytes, p $LineWide, i r6) i .r5"
    ${If} $5 > 0
      IntOp $6 $5 * 2
      IntPtrOp $7 $LineWide + $6
      System::Call "*$7(&i2 0)"
      System::Call "kernel32::lstrcpynW(w .r6, p $LineWide, i ${NSIS_MAX_STRLEN})"
      StrCpy $LineText $6
    ${EndIf}
  ${EndIf}
FunctionEnd

; Blanks of LineText from $R0 on are passed. Uses $R1.
Function SkipBlanks
  ${Do}
    StrCpy $R1 $LineText 1 $R0
    ${If} $R1 == " "
    ${OrIf} $R1 == "$\t"
      IntOp $R0 $R0 + 1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
FunctionEnd

; SetsWatchDir and SetValue of LineText. Uses $R0 to $R4.
Function ParseSetting
  StrCpy $SetsWatchDir 0
  StrCpy $SetValue ""
  StrCpy $R0 0
  Call SkipBlanks
  ; "$env:" in any case, as PowerShell reads it; the name exactly.
  StrCpy $R1 $LineText 5 $R0
  ${If} $R1 != "$$env:"
    Return
  ${EndIf}
  IntOp $R0 $R0 + 5
  StrCpy $R1 $LineText 16 $R0
  StrCmpS $R1 "${WATCH_NAME}" +2
  Return
  IntOp $R0 $R0 + 16
  Call SkipBlanks
  StrCpy $R1 $LineText 1 $R0
  ${If} $R1 != "="
    Return
  ${EndIf}
  IntOp $R0 $R0 + 1
  Call SkipBlanks
  StrCpy $R2 $LineText 1 $R0
  ${If} $R2 != '"'
  ${AndIf} $R2 != "'"
    Return
  ${EndIf}
  IntOp $R0 $R0 + 1
  StrCpy $R3 ""
  ${Do}
    StrCpy $R1 $LineText 1 $R0
    ${If} $R1 == ""
      Return
    ${EndIf}
    IntOp $R0 $R0 + 1
    ${If} $R2 == '"'
    ${AndIf} $R1 == $Backtick
      StrCpy $R1 $LineText 1 $R0
      ${If} $R1 == ""
        Return
      ${EndIf}
      IntOp $R0 $R0 + 1
      StrCpy $R3 "$R3$R1"
      ${Continue}
    ${EndIf}
    ${If} $R1 == $R2
      StrCpy $R4 $LineText 1 $R0
      ${If} $R4 != $R2
        ${ExitDo}
      ${EndIf}
      IntOp $R0 $R0 + 1
    ${EndIf}
    StrCpy $R3 "$R3$R1"
  ${Loop}
  Call SkipBlanks
  StrCpy $R1 $LineText 1 $R0
  ${If} $R1 != ""
  ${AndIf} $R1 != "#"
  ${AndIf} $R1 != ";"
    Return
  ${EndIf}
  StrCpy $SetValue $R3
  StrCpy $SetsWatchDir 1
FunctionEnd

; WatchPreset from the settings file of $INSTDIR, else the Downloads folder.
; Uses $0 to $7, $R0 to $R4, $R9.
Function FindWatchPreset
  StrCpy $WatchPreset $Downloads
  StrCpy $WatchPresetFor $INSTDIR
  ClearErrors
  FileOpen $0 "${SETTINGS_FILE}" r
  ${If} ${Errors}
    Return
  ${EndIf}
  StrCpy $R9 1
  ${Do}
    Call ReadLine
    ${If} $LineLength = 0
      ${ExitDo}
    ${EndIf}
    ${If} $R9 = 1
      Call LineAsText
      Call ParseSetting
      ${If} $SetsWatchDir = 1
        StrCpy $WatchPreset $SetValue
      ${EndIf}
    ${EndIf}
    Call LineEnded
    StrCpy $R9 $5
  ${Loop}
  FileClose $0
FunctionEnd

; $R6 written to the file open as $9 as UTF-8. Uses $1 to $3.
Function WriteText
  System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w R6, i -1, p $OutBytes, i ${OUT_BYTES}, p 0, p 0) i .r1"
  ${If} $1 > 1
    IntOp $1 $1 - 1
    System::Call "kernel32::WriteFile(p r9, p $OutBytes, i r1, *i .r2, p 0) i .r3"
  ${EndIf}
FunctionEnd

; The bytes of LineBytes from $3 on (to LineLength) written to the file open as $9. Uses $1, $2.
Function WriteLineBytes
  IntOp $1 $LineLength - $3
  ${If} $1 > 0
    IntPtrOp $2 $LineBytes + $3
    System::Call "kernel32::WriteFile(p r9, p r2, i r1, *i .r1, p 0) i .r2"
  ${EndIf}
FunctionEnd

; The choice into the settings file, when it is not what the page offered.
; Uses $0 to $9, $R0 to $R9.
Function WriteWatchDir
  ${If} $WatchDir == $WatchPreset
    Return
  ${EndIf}
  ; 1: the Downloads folder chosen over a set folder.
  StrCpy $R8 0
  ${If} $WatchDir == $Downloads
    StrCpy $R8 1
  ${EndIf}
  ; The value in double quotes, ` and $ escaped as the programs read them.
  StrCpy $R7 ""
  StrCpy $R0 0
  ${Do}
    StrCpy $R1 $WatchDir 1 $R0
    ${If} $R1 == ""
      ${ExitDo}
    ${EndIf}
    ${If} $R1 == $Backtick
    ${OrIf} $R1 == "$$"
      StrCpy $R7 "$R7$Backtick"
    ${EndIf}
    StrCpy $R7 "$R7$R1"
    IntOp $R0 $R0 + 1
  ${Loop}
  StrCpy $R7 '$$env:${WATCH_NAME} = "$R7"'

  ClearErrors
  FileOpen $0 "${SETTINGS_FILE}" r
  FileOpen $9 "${SETTINGS_FILE}.tmp" w
  ${If} ${Errors}
    Goto failed
  ${EndIf}
  StrCpy $R9 1  ; the piece read starts a line
  StrCpy $R5 0  ; the setting's line was met
  ${Do}
    Call ReadLine
    ${If} $LineLength = 0
      ${ExitDo}
    ${EndIf}
    StrCpy $SetsWatchDir 0
    ${If} $R9 = 1
      Call LineAsText
      Call ParseSetting
    ${EndIf}
    ${If} $SetsWatchDir = 1
      StrCpy $R5 1
      ${If} $R8 = 1
        StrCpy $R6 "# "
        Call WriteText
        StrCpy $3 0
        Call WriteLineBytes
      ${Else}
        StrCpy $R6 $R7
        Call WriteText
        StrCpy $3 $LineTextBytes
        Call WriteLineBytes
      ${EndIf}
    ${Else}
      StrCpy $3 0
      Call WriteLineBytes
    ${EndIf}
    Call LineEnded
    StrCpy $R9 $5
  ${Loop}
  ${If} $R5 = 0
  ${AndIf} $R8 = 0
    ${If} $R9 = 0
      StrCpy $R6 "$\r$\n"
      Call WriteText
    ${EndIf}
    StrCpy $R6 "$R7$\r$\n"
    Call WriteText
  ${EndIf}
  FileClose $0
  FileClose $9
  ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
  System::Call 'kernel32::MoveFileExW(w "${SETTINGS_FILE}.tmp", w "${SETTINGS_FILE}", i 9) i .r1'
  ${If} $1 <> 0
    Return
  ${EndIf}
  Goto not_written
failed:
  FileClose $0
  FileClose $9
not_written:
  Delete "${SETTINGS_FILE}.tmp"
  MessageBox MB_OK|MB_ICONEXCLAMATION \
    "지켜볼 폴더를 설정 파일에 적지 못했습니다. 설정 파일(config\papyrn_env.ps1)에 다음 줄을 직접 넣어 주세요:$\r$\n$R7" \
    /SD IDOK
FunctionEnd
