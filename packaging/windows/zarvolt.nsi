; Zarvolt's Windows installer, for makensis (NSIS 3). It installs for the user running it, into
; %LOCALAPPDATA%\Programs\Zarvolt, with no administrator rights; for all users, into Program
; Files, when chosen on its page or asked for with /ALLUSERS, asking for the rights then.
;
;   Zarvolt-setup.exe /S                  silently, for the user running it
;   Zarvolt-setup.exe /S /ALLUSERS        silently, for all users
;   ... /D=C:\Somewhere                   into another folder (last on the line, unquoted)
;
; Given by the build (packaging/windows.cmake) with -D: VERSION, PUBLISHER, CONTACT, FILES and
; UNFILES (include files that install and remove the staged files one by one), ICON, LICENSE
; and OUTFILE.

Unicode true
; wine64, and a 64-bit Windows without 32-bit support, run no 32-bit installer.
Target amd64-unicode
SetCompressor /SOLID lzma
; Installed files take the time of installing, so the installer's bytes are the same on every
; build of the same sources.
SetDateSave off
RequestExecutionLevel user
ManifestDPIAware true

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include nsDialogs.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarvolt"

Name "Zarvolt"
OutFile "${OUTFILE}"
InstallDir ""
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey ProductName "Zarvolt"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "Zarvolt Setup"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "GNU General Public License, version 3 or later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\zarvolt.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers ; 1 for all users, 0 for the user running the installer
Var ChosenDir ; 1 when /D= chose the folder
Var JustMe
Var Everyone

!macro IsAdmin result
    UserInfo::GetAccountType
    Pop ${result}
!macroend

; The folder, Start menu and registry root (SHCTX) of the mode chosen.
Function UseMode
    ${If} $AllUsers == 1
        SetShellVarContext all
        ${If} $ChosenDir != 1
            StrCpy $INSTDIR "$PROGRAMFILES64\Zarvolt"
        ${EndIf}
    ${Else}
        SetShellVarContext current
        ${If} $ChosenDir != 1
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Zarvolt"
        ${EndIf}
    ${EndIf}
FunctionEnd

; Starts this installer again with administrator rights, for all users, and ends this one.
Function Elevate
    ${GetParameters} $0
    ExecShell "runas" "$EXEPATH" "$0 /ALLUSERS"
    Quit
FunctionEnd

Function .onInit
    StrCpy $ChosenDir 0
    ${If} $INSTDIR != ""
        StrCpy $ChosenDir 1
    ${EndIf}
    StrCpy $AllUsers 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/ALLUSERS" $1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        !insertmacro IsAdmin $1
        ${If} $1 != "Admin"
            Call Elevate
        ${EndIf}
    ${EndIf}
    Call UseMode
FunctionEnd

Function ModePage
    !insertmacro MUI_HEADER_TEXT "Who is Zarvolt for?" "Install it for yourself, or for everyone who uses this computer."
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 20u 100% 12u "&Just for me (no administrator rights needed)"
    Pop $JustMe
    ${NSD_CreateRadioButton} 0 40u 100% 12u "For &everyone who uses this computer (needs administrator rights)"
    Pop $Everyone
    ${If} $AllUsers == 1
        ${NSD_Check} $Everyone
    ${Else}
        ${NSD_Check} $JustMe
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $Everyone $0
    ${If} $0 == ${BST_CHECKED}
        !insertmacro IsAdmin $1
        ${If} $1 != "Admin"
            Call Elevate
        ${EndIf}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call UseMode
FunctionEnd

Section
    ; An earlier version in the same place goes first, so that none of its files stay behind.
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        ExecWait '"$0\Uninstall.exe" /S _?=$0'
        Delete "$0\Uninstall.exe"
        RMDir "$0"
    ${EndIf}

    !include "${FILES}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Zarvolt.lnk" "$INSTDIR\bin\zarvolt.exe"

    ; What Programs and Features shows; the size is in KB, of the files installed.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Zarvolt"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\zarvolt.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Contact" "${CONTACT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "mailto:${CONTACT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${If} $AllUsers == 1
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /ALLUSERS'
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S /ALLUSERS'
    ${Else}
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    ${EndIf}
SectionEnd

Function un.onInit
    ; For all users when asked so (Programs and Features asks so of an all-users entry), or
    ; when only the machine's entry names this folder.
    StrCpy $AllUsers 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/ALLUSERS" $1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == $INSTDIR
    ${AndIf} $2 != $INSTDIR
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        !insertmacro IsAdmin $1
        ${If} $1 != "Admin"
            ExecShell "runas" "$EXEPATH" "$0 /ALLUSERS _?=$INSTDIR"
            Quit
        ${EndIf}
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

; Removes what was installed and nothing else: a file the user put in the folder keeps it.
Section Uninstall
    !include "${UNFILES}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Zarvolt.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
