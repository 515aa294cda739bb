; The Windows installer, built by scripts/build-windows.sh with
;   makensis -DVERSION=<version> -DSTAGE=<folder of the zip's files> -DOUTFILE=<setup.exe> [-DCLAP] Wavelith.nsi
; The VST3 goes into the common VST3 folder (with -DCLAP, the CLAP into the common CLAP folder), the Standalone and the tools into
; Program Files\Wavelith with a Start-menu entry, and the uninstaller into the list of programs.
; /S installs (and Uninstall.exe /S uninstalls) without asking.
Unicode true
; A 64-bit installer: it sees the 64-bit Program Files and registry without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wavelith"

Name "Wavelith ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Wavelith"
RequestExecutionLevel admin

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Wavelith"
    SetShellVarContext all

    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}/Wavelith.vst3"
!ifdef CLAP
    SetOutPath "$COMMONFILES64\CLAP"
    File "${STAGE}/Wavelith.clap"
!endif

    SetOutPath "$INSTDIR"
    File "${STAGE}/Wavelith.exe"
    File "${STAGE}/wavelith-render.exe"
    File "${STAGE}/wavelith-inspect.exe"
    File "${STAGE}/README.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortCut "$SMPROGRAMS\Wavelith.lnk" "$INSTDIR\Wavelith.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Wavelith ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "quorvel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Wavelith.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there, by name: the user's presets (in %APPDATA%) stay, and so does
; the shared VST3 and CLAP folders unless they are left empty.
Section "Uninstall"
    SetShellVarContext all

    RMDir /r "$COMMONFILES64\VST3\Wavelith.vst3"
    RMDir "$COMMONFILES64\VST3"
!ifdef CLAP
    Delete "$COMMONFILES64\CLAP\Wavelith.clap"
    RMDir "$COMMONFILES64\CLAP"
!endif
    Delete "$SMPROGRAMS\Wavelith.lnk"

    Delete "$INSTDIR\Wavelith.exe"
    Delete "$INSTDIR\wavelith-render.exe"
    Delete "$INSTDIR\wavelith-inspect.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
