<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="error.audioSetup %@">
        <source>Audio setup failed: %1</source>
        <translation>Audio setup failed: %1</translation>
    </message>
    <message id="error.asrFailed %@">
        <source>Speech recognition failed: %1</source>
        <translation>Speech recognition failed: %1</translation>
    </message>
    <message id="error.llmFailed %@">
        <source>Text processing failed: %1</source>
        <translation>Text processing failed: %1</translation>
    </message>
    <message id="error.configMissing %@">
        <source>Configuration missing: %1</source>
        <translation>Configuration missing: %1</translation>
    </message>
    <message id="error.permissionDenied %@">
        <source>Permission denied: %1</source>
        <translation>Permission denied: %1</translation>
    </message>
    <message id="error.noTextSelected">
        <source>No text selected</source>
        <translation>No text selected</translation>
    </message>
    <message id="error.networkUnavailable">
        <source>Network unavailable</source>
        <translation>Network unavailable</translation>
    </message>
    <message id="command.selectionTooLong">
        <source>Selection is too long — try a shorter passage.</source>
        <translation>Selection is too long — try a shorter passage.</translation>
    </message>
    <message id="command.commandTooLong">
        <source>Voice command is too long — please simplify and retry.</source>
        <translation>Voice command is too long — please simplify and retry.</translation>
    </message>
</context>
</TS>
