// The handlers of the command table, by family.
#pragma once

struct ScriptContext;

// Control flow: blocks, jumps, calls and returns (control_flow.cpp).
void CmdIf(ScriptContext& context);
void CmdElse(ScriptContext& context);
void CmdWhile(ScriptContext& context);
void CmdBreak(ScriptContext& context);
void CmdContinue(ScriptContext& context);
void CmdBlockEnd(ScriptContext& context);
void CmdGoto(ScriptContext& context);
void CmdCall(ScriptContext& context);
void CmdFarCallLabel(ScriptContext& context);
void CmdFarCall(ScriptContext& context);
void CmdReleaseCallStack(ScriptContext& context);
void CmdReturn(ScriptContext& context);
void CmdJump(ScriptContext& context);
void CmdJumpLabel(ScriptContext& context);
void CmdLoadToReturn(ScriptContext& context);
void CmdEndMarker(ScriptContext& context);

// Debug (debug.cpp).
void CmdDebugIf(ScriptContext& context);
void CmdDebugMessage(ScriptContext& context);
void CmdGetSysModeNo(ScriptContext& context);

// Save and load (save.cpp).
void CmdGlobalSave(ScriptContext& context);
void CmdGlobalLoad(ScriptContext& context);
void CmdLocalSaveCreate(ScriptContext& context);
void CmdLocalSave(ScriptContext& context);
void CmdLocalLoad(ScriptContext& context);
void CmdSetSaveComment(ScriptContext& context);
void CmdGetSaveComment(ScriptContext& context);
void CmdGetSaveTime(ScriptContext& context);
void CmdGetSaveCG(ScriptContext& context);
void CmdGetSaveHeadAll(ScriptContext& context);
void CmdSaveFileChk(ScriptContext& context);
void CmdGetSaveBuffCG(ScriptContext& context);
void CmdLocalSaveEx(ScriptContext& context);
void CmdGetSaveTextNameOBJ(ScriptContext& context);
void CmdGetSaveTextOBJ(ScriptContext& context);

// System (system.cpp, system_reset.cpp).
void CmdSetDisplay(ScriptContext& context);
void CmdGameEnd(ScriptContext& context);
void CmdSetGameEndCall(ScriptContext& context);
void CmdSystemReset(ScriptContext& context);
void CmdSystemResetEx(ScriptContext& context);
void CmdObjStock(ScriptContext& context);
void CmdSetColorBG(ScriptContext& context);
void CmdSetDispFPS(ScriptContext& context);
void CmdGetScriptNo(ScriptContext& context);
void CmdGetGameEndMode(ScriptContext& context);

// Frame commit (frame_commit.cpp).
void CmdDisp(ScriptContext& context);
void CmdDispWait(ScriptContext& context);
void CmdDISPLock(ScriptContext& context);

// Layer load, show and release (layer_load.cpp).
void CmdLoadOBJ(ScriptContext& context);
void CmdShowOBJ(ScriptContext& context);
void CmdAllShowOBJ(ScriptContext& context);
void CmdReleaseOBJ(ScriptContext& context);
void CmdAllReleaseOBJ(ScriptContext& context);
void CmdAllHideReleaseOBJ(ScriptContext& context);

// Layer queries (layer_query.cpp).
void CmdGetShowOBJ(ScriptContext& context);
void CmdGetObjPos(ScriptContext& context);
void CmdGetObjSize(ScriptContext& context);
void CmdGetObjRect(ScriptContext& context);
void CmdGetObjFileName(ScriptContext& context);
void CmdGetObjFileNameEx(ScriptContext& context);

// Variables (variables.cpp).
void CmdInitDI(ScriptContext& context);
void CmdInitDG(ScriptContext& context);
void CmdInitDT(ScriptContext& context);
void CmdInitSI(ScriptContext& context);
void CmdInitSG(ScriptContext& context);
void CmdInitST(ScriptContext& context);
void CmdHenSetRange(ScriptContext& context);
void CmdSetNum(ScriptContext& context);
void CmdAdd(ScriptContext& context);
void CmdSub(ScriptContext& context);
void CmdMul(ScriptContext& context);
void CmdDiv(ScriptContext& context);
void CmdMod(ScriptContext& context);
void CmdAnd(ScriptContext& context);
void CmdOr(ScriptContext& context);
void CmdXor(ScriptContext& context);
void CmdSetExpression(ScriptContext& context);
void CmdRand(ScriptContext& context);
void CmdCircleX(ScriptContext& context);
void CmdCircleY(ScriptContext& context);
void CmdAngle(ScriptContext& context);
void CmdMdpL(ScriptContext& context);
void CmdMdpR(ScriptContext& context);

// Strings (strings.cpp).
void CmdStrcmp(ScriptContext& context);
void CmdSetStr(ScriptContext& context);
void CmdSetStrCat(ScriptContext& context);
void CmdSetStrNum(ScriptContext& context);
void CmdSetStrNumZ(ScriptContext& context);
void CmdStrPrintf(ScriptContext& context);
void CmdStrPrintfZ(ScriptContext& context);

// Message text and pages (message.cpp).
void CmdMsgWndName(ScriptContext& context);
void CmdMsgWndText(ScriptContext& context);
void CmdR(ScriptContext& context);
void CmdD(ScriptContext& context);
void CmdPause(ScriptContext& context);
void CmdMsgTxtClear(ScriptContext& context);
void CmdCheckMsgWait(ScriptContext& context);
void CmdClick(ScriptContext& context);
void CmdNoWaitR(ScriptContext& context);
void CmdSetTextAllShow(ScriptContext& context);

// Message window styles and settings (message_settings.cpp).
void CmdSetInsStrNo(ScriptContext& context);
void CmdSetMsgWndMode(ScriptContext& context);
void CmdMsgWndShow(ScriptContext& context);
void CmdMsgWndObjShow(ScriptContext& context);
void CmdSelectMsgWnd(ScriptContext& context);
void CmdSetFontNo(ScriptContext& context);
void CmdSetFontTypeFace(ScriptContext& context);
void CmdSetKaigyouToFont(ScriptContext& context);
void CmdSetKaigyouToPixel(ScriptContext& context);
void CmdSetTextSpeed(ScriptContext& context);
void CmdTxtDefaultColor(ScriptContext& context);
void CmdTxtColorLock(ScriptContext& context);
void CmdTxtColorON(ScriptContext& context);
void CmdTxtColorOFF(ScriptContext& context);
void CmdMsgWndBgColor(ScriptContext& context);
void CmdSetTxtChengeFade(ScriptContext& context);
void CmdSetTxtPutFade(ScriptContext& context);
void CmdSetClickOBJ(ScriptContext& context);
void CmdTxtShadow(ScriptContext& context);
void CmdMsgWndFrameReColor(ScriptContext& context);
void CmdTxtKidokuSpeed(ScriptContext& context);
void CmdSetKoeRepeatOBJ(ScriptContext& context);
void CmdCheckMsgWndShow(ScriptContext& context);

// Choices (choice.cpp).
void CmdSelectSelWnd(ScriptContext& context);
void CmdSEL(ScriptContext& context);
void CmdSelEXflgparm(ScriptContext& context);
void CmdGetSelCount(ScriptContext& context);
void CmdGetSelObjNo(ScriptContext& context);
void CmdGetSelObjPos(ScriptContext& context);
void CmdGetSelKidoku(ScriptContext& context);

// Audio: plays, stops, channel settings, voices, voice links and waits
// (audio.cpp).
void CmdAudioPlay(ScriptContext& context);
void CmdAudioStop(ScriptContext& context);
void CmdAudioPlayChk(ScriptContext& context);
void CmdAudioVolume(ScriptContext& context);
void CmdAudioVolumeMain(ScriptContext& context);
void CmdAudioRepeat(ScriptContext& context);
void CmdAudioFadeTime(ScriptContext& context);
void CmdAudioFadeInTime(ScriptContext& context);
void CmdAudioFadeOutTime(ScriptContext& context);
void CmdAudioFadeMode(ScriptContext& context);
void CmdAudioCrossFadeINVolume(ScriptContext& context);
void CmdAudioSetParmBGM(ScriptContext& context);
void CmdAudioSetParmSE(ScriptContext& context);
void CmdAudioSetParmKOE(ScriptContext& context);
void CmdBgmPlay(ScriptContext& context);
void CmdBgmStop(ScriptContext& context);
void CmdKoePlay(ScriptContext& context);
void CmdKoePlayTest(ScriptContext& context);
void CmdKoeRepeat(ScriptContext& context);
void CmdKoeStop(ScriptContext& context);
void CmdKoeStopTest(ScriptContext& context);
void CmdKoeVolume(ScriptContext& context);
void CmdKoeStopR(ScriptContext& context);
void CmdAudioWait(ScriptContext& context);
void CmdAudioWaitNotSkip(ScriptContext& context);
void CmdAudioWaitInput(ScriptContext& context);
void CmdAudioWaitInputNotSkip(ScriptContext& context);
void CmdVoiceLinkSet(ScriptContext& context);
void CmdVoiceLinkRelease(ScriptContext& context);
void CmdVoiceLinkSetVolume(ScriptContext& context);
