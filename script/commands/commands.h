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

// Skip and key input (skip_keys.cpp).
void CmdSetSkip(ScriptContext& context);
void CmdSetSkipMode(ScriptContext& context);
void CmdSkipStart(ScriptContext& context);
void CmdSkipStartSEL(ScriptContext& context);
void CmdSkipStop(ScriptContext& context);
void CmdSkipReleaseLock(ScriptContext& context);
void CmdCheckSkip(ScriptContext& context);
void CmdSetKeyInput(ScriptContext& context);
void CmdSetKeyInputCallLabel(ScriptContext& context);
void CmdSetKeyInputCall(ScriptContext& context);
void CmdSetKeyInputJumpLabel(ScriptContext& context);
void CmdSetKeyInputJump(ScriptContext& context);
void CmdInsKeySelect(ScriptContext& context);
void CmdKeyInputPush(ScriptContext& context);
void CmdKeyInputPop(ScriptContext& context);
void CmdReleaseKeyInputStack(ScriptContext& context);
void CmdReleaseKeyInputAll(ScriptContext& context);
void CmdGetKey(ScriptContext& context);
void CmdClearKeyPushDT(ScriptContext& context);

// Mouse (mouse.cpp).
void CmdMouseOnOff(ScriptContext& context);
void CmdMouseHide(ScriptContext& context);
void CmdMouseCapture(ScriptContext& context);
void CmdMousePos(ScriptContext& context);
void CmdSetMouseCursor(ScriptContext& context);
void CmdGetMouseDT(ScriptContext& context);
void CmdGetMouseInputDT(ScriptContext& context);
void CmdGetMousePushDT(ScriptContext& context);
void CmdClearMousePushDT(ScriptContext& context);
void CmdGetMouseWheel(ScriptContext& context);
void CmdGetMouseWheelEx(ScriptContext& context);
void CmdResetWheelCount(ScriptContext& context);
void CmdMouseCheckClickCount(ScriptContext& context);
void CmdMouseCheckClickCountReset(ScriptContext& context);
void CmdMouseCheckBarrage(ScriptContext& context);
void CmdMouseCheckBarrageReset(ScriptContext& context);
void CmdMouseCheckDistance(ScriptContext& context);
void CmdMouseCheckMovePoint(ScriptContext& context);

// Waits (waits.cpp).
void CmdWait(ScriptContext& context);
void CmdWaitNotSkip(ScriptContext& context);
void CmdWaitInput(ScriptContext& context);
void CmdWaitInputNotSkip(ScriptContext& context);
void CmdStopInput(ScriptContext& context);
void CmdStopInputNotSkip(ScriptContext& context);
void CmdWaitEffect(ScriptContext& context);
void CmdDWaitEffectInput(ScriptContext& context);
void CmdDWaitEffectInputNotSkip(ScriptContext& context);
void CmdLoop(ScriptContext& context);

// Counters and auto mode (counters.cpp).
void CmdCountStart(ScriptContext& context);
void CmdCountStop(ScriptContext& context);
void CmdCount(ScriptContext& context);
void CmdCountNotSkip(ScriptContext& context);
void CmdCountInput(ScriptContext& context);
void CmdCountInputNotSkip(ScriptContext& context);
void CmdGetCountTime(ScriptContext& context);
void CmdSetCountTime(ScriptContext& context);
void CmdCountPouse(ScriptContext& context);
void CmdCountPouseEx(ScriptContext& context);
void CmdCountXspeed(ScriptContext& context);
void CmdCountXspeedEx(ScriptContext& context);
void CmdGetCountTimeEx(ScriptContext& context);
void CmdSetCountTimeEx(ScriptContext& context);
void CmdAllCountStart(ScriptContext& context);
void CmdAllCountXspeed(ScriptContext& context);
void CmdAllCountStop(ScriptContext& context);
void CmdAllCountPouse(ScriptContext& context);
void CmdGetAllCountTime(ScriptContext& context);
void CmdSetAllCountTime(ScriptContext& context);
void CmdStartAutoMode(ScriptContext& context);
void CmdStopAutoMode(ScriptContext& context);
void CmdAutoModeVoiceWait(ScriptContext& context);
