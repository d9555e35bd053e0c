; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer, built by windows/build.sh with makensis: the zip's
; folder installed for the current user alone, with no administrator, in
; %LOCALAPPDATA%\Programs\morventa; a Start-menu entry; .zq pictures opened
; by morventa-open.exe and shown with the picture type's icon; "Open with
; fadeview" on .mml scripts; an entry in Settings > Apps; and an uninstaller
; that takes away every file and registry value the installer wrote, and
; nothing else.
;   makensis -INPUTCHARSET UTF8 -DVERSION=2.03 -DVIVERSION=2.3.0.0 -DSTAGE=DIR
;     -DICON=FILE.ico -DFILES=files.nsh -DUNFILES=unfiles.nsh -DOUTFILE=SETUP.exe installer.nsi
; FILES holds the File lines of the folder's files, UNFILES their Delete and
; RMDir lines, deepest folder first.
Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define CLASSES "Software\Classes"
!define PROGID "morventa.zq"
!define ZQ_MIME "image/x-morventa-zq"
; A verb of its own on every .mml file, whichever program opens it.
!define MML_VERB "${CLASSES}\SystemFileAssociations\.mml\shell\morventa.fadeview"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\morventa"
; Where the installer keeps a .zq default it replaced, for the uninstaller.
!define PREVIOUS "morventa.previous"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "morventa ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\morventa"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "morventa ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VIVERSION}"
VIFileVersion "${VIVERSION}"
VIAddVersionKey /LANG=0 "ProductName" "morventa"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "morventa ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "the morventa developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright the morventa developers. GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The licence is shown for reading: free software asks no one to accept it.
!define MUI_LICENSEPAGE_TEXT_TOP "$(LICENCE_TOP)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LICENCE_BOTTOM)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\morventa-open.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RUN_TEXT)"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString ZQ_TYPE ${LANG_ENGLISH} "ZQ picture"
LangString ZQ_TYPE ${LANG_JAPANESE} "ZQ 画像"
LangString OPEN_FADEVIEW ${LANG_ENGLISH} "Open with fadeview"
LangString OPEN_FADEVIEW ${LANG_JAPANESE} "fadeview で開く"
LangString SHORTCUT_NOTE ${LANG_ENGLISH} "Palette tool for PC-98 pictures and Vek scripts"
LangString SHORTCUT_NOTE ${LANG_JAPANESE} "PC-98 の画像と Vek スクリプトのパレットツール"
LangString RUN_TEXT ${LANG_ENGLISH} "Open morventa now"
LangString RUN_TEXT ${LANG_JAPANESE} "morventa を開く"
LangString LICENCE_TOP ${LANG_ENGLISH} "morventa is free software under this licence."
LangString LICENCE_TOP ${LANG_JAPANESE} "morventa はこのライセンスのもとで配布されるフリーソフトウェアです。"
LangString LICENCE_BOTTOM ${LANG_ENGLISH} "You need not accept it to use morventa. NOTICES.txt in the installed folder covers the libraries and fonts it carries."
LangString LICENCE_BOTTOM ${LANG_JAPANESE} "使うための同意は要りません。同梱のライブラリとフォントについてはインストール先の NOTICES.txt を参照してください。"

; Deletes KEY under HKCU when it holds no subkey and no value, the default
; value included.
!macro drop_if_empty KEY
  EnumRegKey $R1 HKCU "${KEY}" 0
  EnumRegValue $R2 HKCU "${KEY}" 0
  ClearErrors
  ReadRegStr $R3 HKCU "${KEY}" ""
  ${If} ${Errors}
  ${AndIf} $R1 == ""
  ${AndIf} $R2 == ""
    DeleteRegKey HKCU "${KEY}"
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "morventa"
  SectionIn RO
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\morventa.lnk" "$INSTDIR\morventa-open.exe" "" \
    "$INSTDIR\morventa-open.exe" 0 SW_SHOWNORMAL "" "$(SHORTCUT_NOTE)"

  ; .zq pictures: morventa-open.exe opens them, with its icon. A default some
  ; other program set is kept for the uninstaller to put back.
  ReadRegStr $0 HKCU "${CLASSES}\.zq" ""
  ${If} $0 != ""
  ${AndIf} $0 != "${PROGID}"
    WriteRegStr HKCU "${CLASSES}\.zq" "${PREVIOUS}" "$0"
  ${EndIf}
  WriteRegStr HKCU "${CLASSES}\.zq" "" "${PROGID}"
  WriteRegStr HKCU "${CLASSES}\.zq" "Content Type" "${ZQ_MIME}"
  WriteRegStr HKCU "${CLASSES}\.zq\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "$(ZQ_TYPE)"
  ; The picture type's own icon: morventa-open.exe's icon resource 2.
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\morventa-open.exe",-2'
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\morventa-open.exe" "%1"'

  ; .mml scripts: a verb beside whatever opens them.
  WriteRegStr HKCU "${MML_VERB}" "" "$(OPEN_FADEVIEW)"
  WriteRegStr HKCU "${MML_VERB}" "Icon" '"$INSTDIR\fadeview.exe",0'
  WriteRegStr HKCU "${MML_VERB}\command" "" '"$INSTDIR\fadeview.exe" "%1"'

  ; The entry in Settings > Apps.
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "morventa"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "the morventa developers"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\morventa-open.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  ; The files the installer wrote, one by one: anything else in the folder
  ; (a picture or script of the user's) stays, and so does the folder then.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\morventa.lnk"

  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  ReadRegStr $0 HKCU "${CLASSES}\.zq" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 HKCU "${CLASSES}\.zq" "${PREVIOUS}"
    ${If} $1 != ""
      WriteRegStr HKCU "${CLASSES}\.zq" "" "$1"
    ${Else}
      DeleteRegValue HKCU "${CLASSES}\.zq" ""
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKCU "${CLASSES}\.zq" "${PREVIOUS}"
  ReadRegStr $0 HKCU "${CLASSES}\.zq" "Content Type"
  ${If} $0 == "${ZQ_MIME}"
    DeleteRegValue HKCU "${CLASSES}\.zq" "Content Type"
  ${EndIf}
  DeleteRegValue HKCU "${CLASSES}\.zq\OpenWithProgids" "${PROGID}"
  !insertmacro drop_if_empty "${CLASSES}\.zq\OpenWithProgids"
  !insertmacro drop_if_empty "${CLASSES}\.zq"

  DeleteRegKey HKCU "${MML_VERB}"
  !insertmacro drop_if_empty "${CLASSES}\SystemFileAssociations\.mml\shell"
  !insertmacro drop_if_empty "${CLASSES}\SystemFileAssociations\.mml"
  !insertmacro drop_if_empty "${CLASSES}\SystemFileAssociations"

  DeleteRegKey HKCU "${UNINST_KEY}"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
