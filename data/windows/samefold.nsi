; The setup program of Samefold for 64-bit Windows, made by
; scripts/build-windows.sh with makensis from the portable folder:
;   makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DLICENSE=<LICENSE> -DFILES=<files.nsh>
;            -DREMOVE=<remove.nsh> -DOUTFILE=<setup.exe> samefold.nsi
; (makensis reads the other paths in this script from its own folder).
; FILES installs the portable folder's files one by one and REMOVE deletes
; exactly those, folders last (both written by the build script from the
; folder's contents), so that the uninstaller never removes what it did not
; install, whatever folder the user chose.
;
; Two ways to install, as the user chooses on the second page:
;   for me        no administrator rights: under %LOCALAPPDATA%\Programs,
;                 with the user's own Start menu entry and uninstall entry
;                 (HKCU);
;   for everyone  under Program Files, for every user (HKLM).
; The setup itself runs with the rights of the user who started it. Only the
; work of installing for everyone is done by a second copy of the setup,
; started elevated (Windows asks for an administrator's consent), while the
; first copy waits: so "Start Samefold" on the last page, which the first
; copy runs, never hands the installer's administrator token to the
; program. The uninstaller works the same way, and the store it removes is
; that of the user who runs it.
;
; On the command line: /S installs and uninstalls without a window;
; /CurrentUser and /AllUsers choose the way (/AllUsers needs a setup run as
; an administrator); /D=folder the folder.

; A 64-bit setup program for a 64-bit program (it also runs where Wine has
; no 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Its text drawn sharp on a screen scaled above 100%, not stretched.
ManifestDPIAware true

!define MULTIUSER_EXECUTIONLEVEL Standard
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Samefold"
!define MULTIUSER_USE_PROGRAMFILES64
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!define PRODUCT "Samefold"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Samefold"
!define PUBLISHER "The Samefold developers"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

; Windows wants four numbers here; the build script pads the version.
VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

; "everyone" or "me".
Var Mode
; 1 in the copy started elevated to install or uninstall for everyone.
Var Elevated
; 1 once that copy has installed: this copy skips to the last page.
Var Delegated
; The folder given with /D=, which the chosen way does not replace.
Var GivenDir
Var ModePage
Var ForMe
Var ForEveryone

!define MUI_ICON "samefold.ico"
!define MUI_UNICON "samefold.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipInElevatedCopy
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom ModePageShow ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenDelegated
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenDelegated
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipInElevatedCopy
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; --- Which way, and the folder that goes with it.

!macro ReadOptions
  ${GetParameters} $R0
  StrCpy $Elevated 0
  ClearErrors
  ${GetOptions} $R0 "/Elevated" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
!macroend

Function UseMode
  ${If} $Mode == "everyone"
    Call MultiUser.InstallMode.AllUsers
  ${Else}
    Call MultiUser.InstallMode.CurrentUser
  ${EndIf}
  ${If} $GivenDir != ""
    StrCpy $INSTDIR $GivenDir
  ${Else}
    ; An update goes where the program is.
    ${If} $Mode == "everyone"
      ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${Else}
      ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $R0 != ""
      StrCpy $INSTDIR $R0
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  ; The 64-bit registry and Program Files, not their 32-bit views.
  SetRegView 64
  StrCpy $GivenDir $INSTDIR
  StrCpy $Delegated 0
  !insertmacro ReadOptions
  ; Checks /AllUsers against the setup's rights, and says so when it lacks them.
  !insertmacro MULTIUSER_INIT
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $Mode "everyone"
  ${Else}
    StrCpy $Mode "me"
    ; Offered again the way the program was installed before.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $R1
    ${If} ${Errors}
      ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $R0 != ""
      ${AndIf} $R1 == ""
        StrCpy $Mode "everyone"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call UseMode
FunctionEnd

Function SkipInElevatedCopy
  ${If} $Elevated == 1
    Abort
  ${EndIf}
FunctionEnd

Function SkipWhenDelegated
  ${If} $Delegated == 1
    Abort
  ${EndIf}
FunctionEnd

Function ModePageShow
  ${If} $Elevated == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Who will use ${PRODUCT}?" "Install it for yourself, or for everyone who uses this computer."
  nsDialogs::Create 1018
  Pop $ModePage
  ${NSD_CreateLabel} 0 0 100% 24u "${PRODUCT} can be installed for you alone, with no administrator rights, or for every user of this computer, for which Windows asks an administrator's consent."
  Pop $R0
  ${NSD_CreateRadioButton} 10u 32u -10u 12u "Only for &me, in my own folder"
  Pop $ForMe
  ${NSD_CreateRadioButton} 10u 50u -10u 12u "For &everyone who uses this computer, in Program Files"
  Pop $ForEveryone
  ${If} $Mode == "everyone"
    ${NSD_Check} $ForEveryone
  ${Else}
    ${NSD_Check} $ForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ForEveryone $R0
  ${If} $R0 == ${BST_CHECKED}
    StrCpy $Mode "everyone"
  ${Else}
    StrCpy $Mode "me"
  ${EndIf}
  ${If} $Mode == "everyone"
  ${AndIf} $MultiUser.Privileges != "Admin"
    ; A copy of this setup, elevated, installs for everyone; this one waits
    ; and then offers to start the program with the user's own rights.
    HideWindow
    ExecShellWait "runas" "$EXEPATH" "/AllUsers /Elevated"
    BringToFront
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 == ""
    ${OrIfNot} ${FileExists} "$R0\samefold.exe"
      MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} was not installed for everyone. Install it for yourself, or start the setup again as an administrator."
      Abort
    ${EndIf}
    StrCpy $INSTDIR $R0
    StrCpy $Delegated 1
    Return
  ${EndIf}
  Call UseMode
FunctionEnd

; Started with the rights of the user, never the setup's: when the setup was
; itself started as an administrator, Explorer (the user's shell, already
; running without them) starts the program.
Function StartProgram
  ${If} $MultiUser.Privileges == "Admin"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\samefold.exe"'
  ${Else}
    Exec '"$INSTDIR\samefold.exe"'
  ${EndIf}
FunctionEnd

; The setup does not replace a program that runs: Windows keeps its file,
; and the update would be half done.
Function RefuseWhileRunning
  retry:
  ${If} ${FileExists} "$INSTDIR\samefold.exe"
    ClearErrors
    FileOpen $R0 "$INSTDIR\samefold.exe" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running from $INSTDIR and cannot be replaced while it runs. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
      DetailPrint "${PRODUCT} is running: nothing was installed."
      SetErrorLevel 5
      Quit
    ${EndIf}
    FileClose $R0
  ${EndIf}
FunctionEnd

Section "Install"
  Call RefuseWhileRunning
  ; An update first removes what the older version installed, with that
  ; version's own list, so that no file it shipped and this one does not
  ; stays behind.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    DetailPrint "Removing the files of the version installed before"
    ExecWait '"$INSTDIR\uninstall.exe" /S /Update _?=$INSTDIR'
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\samefold.exe" "" "$INSTDIR\samefold.exe" 0

  ; SHCTX: HKLM for everyone, HKCU for me (SetShellVarContext sets it).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\samefold.exe$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; --- The uninstaller.

Var Update

Function un.onInit
  SetRegView 64
  !insertmacro ReadOptions
  StrCpy $Update 0
  ClearErrors
  ${GetOptions} $R0 "/Update" $R1
  ${IfNot} ${Errors}
    StrCpy $Update 1
  ${EndIf}
  !insertmacro MULTIUSER_UNINIT
  ; Installed for everyone when the machine's entry names this folder.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    StrCpy $Mode "everyone"
  ${Else}
    StrCpy $Mode "me"
  ${EndIf}
  ${If} $Mode == "everyone"
    ${If} $MultiUser.Privileges == "Admin"
      Call un.MultiUser.InstallMode.AllUsers
    ${Else}
      ; An elevated copy removes the program; this one, with the rights of
      ; the user who runs it, then removes that user's store.
      ${If} ${Silent}
        ExecShellWait "runas" "$EXEPATH" "/S /AllUsers /Elevated _?=$INSTDIR"
      ${Else}
        ExecShellWait "runas" "$EXEPATH" "/AllUsers /Elevated _?=$INSTDIR"
      ${EndIf}
      ${IfNot} ${FileExists} "$INSTDIR\samefold.exe"
        Call un.RemoveStore
      ${EndIf}
      Quit
    ${EndIf}
  ${Else}
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

; What the program itself leaves: its store and lock, beside it when it was
; installed into a folder of the user's own, else in the profile of the user
; who uninstalls (other users' profiles are theirs to clear).
Function un.RemoveStore
  Delete "$INSTDIR\cfconfig.db"
  Delete "$INSTDIR\.samefold.lock"
  ; The user's own folder, whatever way the program was installed.
  ${If} $Mode == "everyone"
    SetShellVarContext current
  ${EndIf}
  Delete "$LOCALAPPDATA\${PRODUCT}\cfconfig.db"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
  ${If} $Mode == "everyone"
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !include "${REMOVE}"
  ; The elevated copy works for another user: the one who started the
  ; uninstaller removes their own store. An update keeps the store.
  ${If} $Elevated == 0
  ${AndIf} $Update == 0
    Call un.RemoveStore
  ${EndIf}

  ${If} $Update == 0
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay, and so does the folder.
  RMDir "$INSTDIR"
SectionEnd
