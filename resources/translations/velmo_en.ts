<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="onboarding.stage.start">
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message id="onboarding.stage.setup">
        <source>Setup</source>
        <translation>Setup</translation>
    </message>
    <message id="onboarding.stage.practice">
        <source>Try</source>
        <translation>Try</translation>
    </message>
    <message id="nav.previousStep">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="nav.previousLesson">
        <source>Previous lesson</source>
        <translation>Previous lesson</translation>
    </message>
    <message id="nav.nextStep">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="nav.nextLesson">
        <source>Next lesson</source>
        <translation>Next lesson</translation>
    </message>
    <message id="nav.continue">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="Velmo Rire">
        <source>Velmo Rire</source>
        <translation>Velmo Rire</translation>
    </message>
    <message id="onboarding.welcome.credit">
        <source>Made with care by the Velmo team</source>
        <translation>Made with care by the Velmo team</translation>
    </message>
    <message id="Speak your mind.">
        <source>Speak your mind.</source>
        <translation>Speak your mind.</translation>
    </message>
    <message id="onboarding.permissions.title">
        <source>Enable permissions</source>
        <translation>Enable permissions</translation>
    </message>
    <message id="onboarding.permissions.subtitle">
        <source>Two permissions let Velmo hear you and edit selected text.</source>
        <translation>Two permissions let Velmo hear you and edit selected text.</translation>
    </message>
    <message id="onboarding.permissions.microphone.subtitle">
        <source>Listen only while you hold your hotkey.</source>
        <translation>Listen only while you hold your hotkey.</translation>
    </message>
    <message id="onboarding.permissions.accessibility.subtitle">
        <source>Read selected text and insert the result.</source>
        <translation>Read selected text and insert the result.</translation>
    </message>
    <message id="onboarding.permissions.openSettings">
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message id="permission.allow">
        <source>Allow</source>
        <translation>Allow</translation>
    </message>
    <message id="onboarding.permissions.ready">
        <source>All set</source>
        <translation>All set</translation>
    </message>
    <message id="onboarding.hotkey.title">
        <source>Choose your hotkey</source>
        <translation>Choose your hotkey</translation>
    </message>
    <message id="onboarding.hotkey.subtitle">
        <source>Hold it in any app and speak; let go and Velmo writes.</source>
        <translation>Hold it in any app and speak; let go and Velmo writes.</translation>
    </message>
    <message id="onboarding.hotkey.tryNow">
        <source>Try it now</source>
        <translation>Try it now</translation>
    </message>
    <message id="onboarding.hotkey.holdPrompt">
        <source>Hold</source>
        <translation>Hold</translation>
    </message>
    <message id="onboarding.hotkey.waiting">
        <source>to check that Velmo hears it.</source>
        <translation>to check that Velmo hears it.</translation>
    </message>
    <message id="onboarding.hotkey.hint">
        <source>Nothing yet. Press the key shown above, or choose another one.</source>
        <translation>Nothing yet. Press the key shown above, or choose another one.</translation>
    </message>
    <message id="onboarding.hotkey.detected">
        <source>Got it. Your hotkey works.</source>
        <translation>Got it. Your hotkey works.</translation>
    </message>
    <message id="onboarding.hotkey.unavailable">
        <source>This key can't be used right now.</source>
        <translation>This key can't be used right now.</translation>
    </message>
    <message id="onboarding.hotkey.failureAdvice">
        <source>Choose another key, or continue and set one later in Settings.</source>
        <translation>Choose another key, or continue and set one later in Settings.</translation>
    </message>
    <message id="onboarding.closing.title">
        <source>You're set.</source>
        <translation>You're set.</translation>
    </message>
    <message id="onboarding.closing.subtitle">
        <source>Hold %1 in any app. Velmo will write.</source>
        <translation>Hold %1 in any app. Velmo will write.</translation>
    </message>
    <message id="onboarding.closing.cta">
        <source>Open Velmo</source>
        <translation>Open Velmo</translation>
    </message>
    <message id="onboarding.language.spoken.mandarin">
        <source>普通话</source>
        <translation>普通话</translation>
    </message>
    <message id="onboarding.language.spoken.english">
        <source>English</source>
        <translation>English</translation>
    </message>
    <message id="onboarding.language.spoken.cantonese">
        <source>粵語</source>
        <translation>粵語</translation>
    </message>
    <message id="onboarding.language.spoken.japanese">
        <source>日本語</source>
        <translation>日本語</translation>
    </message>
    <message id="onboarding.language.spoken.korean">
        <source>한국어</source>
        <translation>한국어</translation>
    </message>
    <message id="onboarding.language.saveFailed.reason">
        <source>the service could not be reached</source>
        <translation>the service could not be reached</translation>
    </message>
    <message id="onboarding.language.saveFailed.serviceReason">
        <source>the service ran into a problem</source>
        <translation>the service ran into a problem</translation>
    </message>
    <message id="onboarding.language.saveFailed">
        <source>Your languages were not saved: %1. Retry, or press Next and change them later on the Writing page.</source>
        <translation>Your languages were not saved: %1. Retry, or press Next and change them later on the Writing page.</translation>
    </message>
    <message id="onboarding.language.output.auto">
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message id="%lld/%lld">
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message id="onboarding.hotkey.holdToSpeak">
        <source>Hold to speak</source>
        <translation>Hold to speak</translation>
    </message>
    <message id="onboarding.lesson1.tag">
        <source>Lesson 1 · Dictate</source>
        <translation>Lesson 1 · Dictate</translation>
    </message>
    <message id="onboarding.lesson2.tag">
        <source>Lesson 2 · Switch language</source>
        <translation>Lesson 2 · Switch language</translation>
    </message>
    <message id="onboarding.lesson3.tag">
        <source>Lesson 3 · Edit by voice</source>
        <translation>Lesson 3 · Edit by voice</translation>
    </message>
    <message id="onboarding.lesson1.title">
        <source>Speak, and it is written</source>
        <translation>Speak, and it is written</translation>
    </message>
    <message id="onboarding.lesson1.instruction">
        <source>Hold the key, say a sentence or two, then **release** it.</source>
        <translation>Hold the key, say a sentence or two, then **release** it.</translation>
    </message>
    <message id="onboarding.lesson1.hint">
        <source>Velmo leaves out filler words and fixes the punctuation for you.</source>
        <translation>Velmo leaves out filler words and fixes the punctuation for you.</translation>
    </message>
    <message id="onboarding.lesson2.title">
        <source>Write in another language</source>
        <translation>Write in another language</translation>
    </message>
    <message id="onboarding.lesson2.instruction">
        <source>While you hold the key and speak, tap **Shift** to change the output language.</source>
        <translation>While you hold the key and speak, tap **Shift** to change the output language.</translation>
    </message>
    <message id="onboarding.lesson2.hint">
        <source>Shift steps through the languages you chose.</source>
        <translation>Shift steps through the languages you chose.</translation>
    </message>
    <message id="onboarding.lesson3.title">
        <source>Rewrite selected text</source>
        <translation>Rewrite selected text</translation>
    </message>
    <message id="onboarding.hotkey.speakCommand">
        <source>Hold and say what to change</source>
        <translation>Hold and say what to change</translation>
    </message>
    <message id="onboarding.lesson3.instruction">
        <source>Select the text below, hold the key and say **make it more formal**.</source>
        <translation>Select the text below, hold the key and say **make it more formal**.</translation>
    </message>
    <message id="onboarding.lesson3.hint">
        <source>Velmo rewrites the selection and puts the result in its place.</source>
        <translation>Velmo rewrites the selection and puts the result in its place.</translation>
    </message>
    <message id="onboarding.lesson1.spokenGuide">
        <source>Hold %1, say a sentence or two, then release it.</source>
        <translation>Hold %1, say a sentence or two, then release it.</translation>
    </message>
    <message id="onboarding.lesson2.spokenGuide">
        <source>Hold %1 and speak; while you hold it, tap Shift to change the output language.</source>
        <translation>Hold %1 and speak; while you hold it, tap Shift to change the output language.</translation>
    </message>
    <message id="onboarding.lesson3.spokenGuide">
        <source>Select text in the box, then hold %1 and say what to change. Try saying: make it more formal.</source>
        <translation>Select text in the box, then hold %1 and say what to change. Try saying: make it more formal.</translation>
    </message>
    <message id="onboarding.lesson.spokenTitle">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="onboarding.lesson3.prefill">
        <source>hey, just checking if you got my note about the meeting tomorrow. let me know if the time works for you</source>
        <translation>hey, just checking if you got my note about the meeting tomorrow. let me know if the time works for you</translation>
    </message>
    <message id="onboarding.lesson1.placeholder">
        <source>Hold %1, speak, then release. Your polished text will appear here.</source>
        <translation>Hold %1, speak, then release. Your polished text will appear here.</translation>
    </message>
    <message id="onboarding.lesson2.placeholder">
        <source>Speak in any language. Velmo will write in the output language above.</source>
        <translation>Speak in any language. Velmo will write in the output language above.</translation>
    </message>
    <message id="onboarding.lesson3.placeholder">
        <source>Select any text in any app, then hold the hotkey and tell Velmo what to do.</source>
        <translation>Select any text in any app, then hold the hotkey and tell Velmo what to do.</translation>
    </message>
    <message id="onboarding.language.title">
        <source>Set your languages</source>
        <translation>Set your languages</translation>
    </message>
    <message id="onboarding.language.subtitle">
        <source>A 10-second setup. You can change everything later in Settings.</source>
        <translation>A 10-second setup. You can change everything later in Settings.</translation>
    </message>
    <message id="onboarding.language.spoken.title">
        <source>I usually speak in</source>
        <translation>I usually speak in</translation>
    </message>
    <message id="onboarding.language.spoken.subtitle">
        <source>Helps Velmo understand your voice.</source>
        <translation>Helps Velmo understand your voice.</translation>
    </message>
    <message id="onboarding.language.spoken.addMore">
        <source>Add language</source>
        <translation>Add language</translation>
    </message>
    <message id="onboarding.language.output.title">
        <source>I often write in</source>
        <translation>I often write in</translation>
    </message>
    <message id="onboarding.language.output.subtitle">
        <source>Tap Shift while recording to cycle through these.</source>
        <translation>Tap Shift while recording to cycle through these.</translation>
    </message>
    <message id="onboarding.language.output.addMore">
        <source>Add language</source>
        <translation>Add language</translation>
    </message>
    <message id="onboarding.language.spoken.picker.title">
        <source>Add spoken language</source>
        <translation>Add spoken language</translation>
    </message>
    <message id="onboarding.language.spoken.picker.subtitle">
        <source>Pick the one you use most with Velmo.</source>
        <translation>Pick the one you use most with Velmo.</translation>
    </message>
    <message id="onboarding.language.picker.title">
        <source>Add a language</source>
        <translation>Add a language</translation>
    </message>
    <message id="onboarding.language.picker.subtitle">
        <source>Shift will cycle through these. Auto stays first.</source>
        <translation>Shift will cycle through these. Auto stays first.</translation>
    </message>
    <message id="onboarding.language.picker.limit">
        <source>Limit reached. Remove one to add more.</source>
        <translation>Limit reached. Remove one to add more.</translation>
    </message>
    <message id="onboarding.language.picker.search">
        <source>Search languages</source>
        <translation>Search languages</translation>
    </message>
    <message id="onboarding.language.picker.empty">
        <source>No matches</source>
        <translation>No matches</translation>
    </message>
    <message id="common.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="onboarding.lesson2.whileHolding">
        <source>while holding</source>
        <translation>while holding</translation>
    </message>
    <message id="onboarding.lesson3.selectPrompt">
        <source>Select text in the box</source>
        <translation>Select text in the box</translation>
    </message>
    <message id="onboarding.lesson3.then">
        <source>then</source>
        <translation>then</translation>
    </message>
    <message id="onboarding.lesson3.example.label">
        <source>Try saying</source>
        <translation>Try saying</translation>
    </message>
    <message id="onboarding.lesson3.example.command">
        <source>make it more formal</source>
        <translation>make it more formal</translation>
    </message>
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
    <message id="status.ready">
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message id="status.connecting">
        <source>Connecting…</source>
        <translation>Connecting…</translation>
    </message>
    <message id="status.listening">
        <source>Listening…</source>
        <translation>Listening…</translation>
    </message>
    <message id="status.processing">
        <source>Processing…</source>
        <translation>Processing…</translation>
    </message>
    <message id="status.error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="settings.bubblePosition.bottom">
        <source>Bottom</source>
        <translation>Bottom</translation>
    </message>
    <message id="settings.bubblePosition.pointer">
        <source>Pointer</source>
        <translation>Pointer</translation>
    </message>
    <message id="bubble.hint.escStop">
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message id="bubble.hint.shiftLanguage">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="loginItem.error.noConfigFolder">
        <source>No configuration folder is available for the autostart entry.</source>
        <translation>No configuration folder is available for the autostart entry.</translation>
    </message>
    <message id="auth.error.keyMissing">
        <source>The sign-in service key is not set. Put it in %1 as "%2", or set the environment variable %3.</source>
        <translation>The sign-in service key is not set. Put it in %1 as "%2", or set the environment variable %3.</translation>
    </message>
    <message id="auth.error.addressMissing">
        <source>The sign-in service address is missing or not a web address. Put it in %1 as "%2" and "%3", or set the environment variables %4 and %5.</source>
        <translation>The sign-in service address is missing or not a web address. Put it in %1 as "%2" and "%3", or set the environment variables %4 and %5.</translation>
    </message>
    <message id="loginItem.error.programMissing">
        <source>The program to start at login was not found: %1</source>
        <translation>The program to start at login was not found: %1</translation>
    </message>
    <message id="loginItem.error.createFolder">
        <source>Could not create the autostart folder %1.</source>
        <translation>Could not create the autostart folder %1.</translation>
    </message>
    <message id="loginItem.error.write">
        <source>Could not write the autostart entry %1: %2</source>
        <translation>Could not write the autostart entry %1: %2</translation>
    </message>
    <message id="loginItem.error.remove">
        <source>Could not remove the autostart entry %1: %2</source>
        <translation>Could not remove the autostart entry %1: %2</translation>
    </message>
    <message id="error.voiceUnavailable">
        <source>Voice service is unavailable. Please try again.</source>
        <translation>Voice service is unavailable. Please try again.</translation>
    </message>
    <message id="error.generic">
        <source>Something went wrong. Please try again.</source>
        <translation>Something went wrong. Please try again.</translation>
    </message>
    <message id="error.aiUnavailable">
        <source>Couldn&apos;t polish the text, so it was pasted as you said it.</source>
        <translation>Couldn&apos;t polish the text, so it was pasted as you said it.</translation>
    </message>
    <message id="error.pasteFailed">
        <source>The text couldn&apos;t be pasted. Your next paste gives it: press %1 here, or paste it anywhere else.</source>
        <translation>The text couldn&apos;t be pasted. Your next paste gives it: press %1 here, or paste it anywhere else.</translation>
    </message>
    <message id="error.keptFromTerminal">
        <source>Not typed into the terminal. Your next paste gives the text: press %1 here, or paste it anywhere else.</source>
        <translation>Not typed into the terminal. Your next paste gives the text: press %1 here, or paste it anywhere else.</translation>
    </message>
    <message id="error.keptFromSelection">
        <source>Not pasted over your selection: your next paste gives the text.</source>
        <translation>Not pasted over your selection: your next paste gives the text.</translation>
    </message>
    <message id="command.noAction">
        <source>Nothing to change here.</source>
        <translation>Nothing to change here.</translation>
    </message>
    <message id="error.asrClientOutdated">
        <source>This version of Velmo can&apos;t reach the current voice service. Please update the app.</source>
        <translation>This version of Velmo can&apos;t reach the current voice service. Please update the app.</translation>
    </message>
    <message id="command.selectionTooLong">
        <source>Selection is too long — try a shorter passage.</source>
        <translation>Selection is too long — try a shorter passage.</translation>
    </message>
    <message id="command.commandTooLong">
        <source>Voice command is too long — please simplify and retry.</source>
        <translation>Voice command is too long — please simplify and retry.</translation>
    </message>
    <message id="menu.input.followSystemDefault">
        <source>Follow System Default</source>
        <translation>Follow System Default</translation>
    </message>
    <message id="hotkey.error.keyTaken">
        <source>Another application already uses this key as its shortcut.</source>
        <translation>Another application already uses this key as its shortcut.</translation>
    </message>
    <message id="hotkey.error.wayland">
        <source>The hotkey needs an X11 session. In a Wayland session an application sees keys only while its own window has focus.</source>
        <translation>The hotkey needs an X11 session. In a Wayland session an application sees keys only while its own window has focus.</translation>
    </message>
    <message id="hotkey.error.noDisplay">
        <source>The hotkey needs an X11 session, and no X display is set.</source>
        <translation>The hotkey needs an X11 session, and no X display is set.</translation>
    </message>
    <message id="hotkey.error.displayUnreachable">
        <source>The hotkey needs an X11 session, and the X display cannot be reached.</source>
        <translation>The hotkey needs an X11 session, and the X display cannot be reached.</translation>
    </message>
    <message id="hotkey.error.keyMissing">
        <source>The keyboard layout has no such key.</source>
        <translation>The keyboard layout has no such key.</translation>
    </message>
    <message id="interaction.command.compact">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="command.trySaying">
        <source>Try saying:</source>
        <translation>Try saying:</translation>
    </message>
    <message id="onboarding.hotkey.option.fn.title">
        <source>Right Ctrl</source>
        <translation>Right Ctrl</translation>
    </message>
    <message id="onboarding.hotkey.option.fn.subtitle">
        <source>Best for most people. Hold to speak.</source>
        <translation>Best for most people. Hold to speak.</translation>
    </message>
    <message id="onboarding.hotkey.option.rightCommand.title">
        <source>Right Super</source>
        <translation>Right Super</translation>
    </message>
    <message id="onboarding.hotkey.option.rightCommand.subtitle">
        <source>Hold the right Super key to speak.</source>
        <translation>Hold the right Super key to speak.</translation>
    </message>
    <message id="onboarding.hotkey.option.rightOption.title">
        <source>Right Alt</source>
        <translation>Right Alt</translation>
    </message>
    <message id="onboarding.hotkey.option.rightOption.subtitle">
        <source>Hold the right Alt key to speak.</source>
        <translation>Hold the right Alt key to speak.</translation>
    </message>
    <message id="onboarding.hotkey.option.optionSpace.title">
        <source>Alt + Space</source>
        <translation>Alt + Space</translation>
    </message>
    <message id="onboarding.hotkey.option.optionSpace.subtitle">
        <source>Hold Alt and Space together.</source>
        <translation>Hold Alt and Space together.</translation>
    </message>
    <message id="onboarding.hotkey.option.controlSpace.title">
        <source>Ctrl + Space</source>
        <translation>Ctrl + Space</translation>
    </message>
    <message id="onboarding.hotkey.option.controlSpace.subtitle">
        <source>Hold Ctrl and Space together.</source>
        <translation>Hold Ctrl and Space together.</translation>
    </message>
    <message id="onboarding.hotkey.option.commandSpace.title">
        <source>Super + Space</source>
        <translation>Super + Space</translation>
    </message>
    <message id="onboarding.hotkey.option.commandSpace.subtitle">
        <source>Hold Super and Space together.</source>
        <translation>Hold Super and Space together.</translation>
    </message>
    <message id="onboarding.hotkey.recommended">
        <source>Recommended</source>
        <translation>Recommended</translation>
    </message>
    <message id="permission.granted">
        <source>Granted</source>
        <translation>Granted</translation>
    </message>
    <message id="+">
        <source>+</source>
        <translation>+</translation>
    </message>
    <message id="+%lld">
        <source>+%1</source>
        <translation>+%1</translation>
    </message>
    <message id="settings.language.cycle.a11y.auto">
        <source>Output language: Auto</source>
        <translation>Output language: Auto</translation>
    </message>
    <message id="settings.language.cycle.a11y">
        <source>Output cycle: %1%2</source>
        <translation>Output cycle: %1%2</translation>
    </message>
    <message id="menu.input">
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message id="menu.input.summary">
        <source>Microphone: %1</source>
        <translation>Microphone: %1</translation>
    </message>
    <message id="menu.input.none">
        <source>No microphones available</source>
        <translation>No microphones available</translation>
    </message>
    <message id="menu.openVelmo">
        <source>Show Velmo Rire</source>
        <translation>Show Velmo Rire</translation>
    </message>
    <message id="menu.settings">
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message id="menu.checkForUpdates">
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="menu.quit">
        <source>Quit Velmo Rire</source>
        <translation>Quit Velmo Rire</translation>
    </message>
    <message id="installer.heading">
        <source>Installing Velmo Rire</source>
        <translation>Installing Velmo Rire</translation>
    </message>
    <message id="installer.quit">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="installer.tryAgain">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="auth.signOut.failed">
        <source>Signing out did not work, so you are still signed in. %1</source>
        <translation>Signing out did not work, so you are still signed in. %1</translation>
    </message>
    <message id="auth.sessionNotSaved.noKeyring">
        <source>Your sign-in can&apos;t be remembered on this desktop, so you will have to sign in at every start. To stay signed in, install gnome-keyring or another Secret Service keyring.</source>
        <translation>Your sign-in can&apos;t be remembered on this desktop, so you will have to sign in at every start. To stay signed in, install gnome-keyring or another Secret Service keyring.</translation>
    </message>
    <message id="auth.sessionNotSaved.failed">
        <source>Your sign-in could not be saved in the keyring, so you will have to sign in again at the next start. %1</source>
        <translation>Your sign-in could not be saved in the keyring, so you will have to sign in again at the next start. %1</translation>
    </message>
    <message id="auth.error.generic">
        <source>Signing in did not work. Please try again.</source>
        <translation>Signing in did not work. Please try again.</translation>
    </message>
    <message id="auth.browserWaiting.title">
        <source>Continue in %1</source>
        <translation>Continue in %1</translation>
    </message>
    <message id="auth.resendLink">
        <source>Resend Sign-In Link</source>
        <translation>Resend Sign-In Link</translation>
    </message>
    <message id="auth.sendLink">
        <source>Send Sign-In Link</source>
        <translation>Send Sign-In Link</translation>
    </message>
    <message id="auth.magicLinkSent">
        <source>Check your inbox: we sent you a sign-in link.</source>
        <translation>Check your inbox: we sent you a sign-in link.</translation>
    </message>
    <message id="auth.signOut">
        <source>Sign Out</source>
        <translation>Sign Out</translation>
    </message>
    <message id="auth.notSignedIn">
        <source>You are not signed in.</source>
        <translation>You are not signed in.</translation>
    </message>
    <message id="auth.signIn">
        <source>Sign In</source>
        <translation>Sign In</translation>
    </message>
    <message id="auth.signOut.warning">
        <source>Velmo will stop working until you sign in again.</source>
        <translation>Velmo will stop working until you sign in again.</translation>
    </message>
    <message id="action.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="auth.signIn.title">
        <source>Sign in to Velmo Rire</source>
        <translation>Sign in to Velmo Rire</translation>
    </message>
    <message id="auth.signIn.description">
        <source>Velmo Rire turns what you say into polished text wherever you type. Sign in to start writing with your voice.</source>
        <translation>Velmo Rire turns what you say into polished text wherever you type. Sign in to start writing with your voice.</translation>
    </message>
    <message id="auth.legalNotice">
        <source>By continuing you agree to the Velmo Rire Terms of Service and Privacy Policy.</source>
        <translation>By continuing you agree to the Velmo Rire Terms of Service and Privacy Policy.</translation>
    </message>
    <message id="auth.continueWithGoogle">
        <source>Continue with Google</source>
        <translation>Continue with Google</translation>
    </message>
    <message id="auth.continueWithApple">
        <source>Continue with Apple</source>
        <translation>Continue with Apple</translation>
    </message>
    <message id="auth.continueWithEmail">
        <source>Continue with E-mail</source>
        <translation>Continue with E-mail</translation>
    </message>
    <message id="auth.chooseAnotherMethod">
        <source>Choose another method</source>
        <translation>Choose another method</translation>
    </message>
    <message id="nav.back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="auth.email.placeholder">
        <source>you@example.com</source>
        <translation>you@example.com</translation>
    </message>
    <message id="home.value.a11y" numerus="yes">
        <source>%Ln words written this week</source>
        <translation>
            <numerusform>%Ln word written this week</numerusform>
            <numerusform>%Ln words written this week</numerusform>
        </translation>
    </message>
    <message id="greeting.morning">
        <source>Good morning</source>
        <translation>Good morning</translation>
    </message>
    <message id="greeting.afternoon">
        <source>Good afternoon</source>
        <translation>Good afternoon</translation>
    </message>
    <message id="greeting.evening">
        <source>Good evening</source>
        <translation>Good evening</translation>
    </message>
    <message id="greeting.night">
        <source>Good night</source>
        <translation>Good night</translation>
    </message>
    <message id="home.value.notReady">
        <source>Finish setup below to start writing with your voice.</source>
        <translation>Finish setup below to start writing with your voice.</translation>
    </message>
    <message id="home.value.summary" numerus="yes">
        <source>%Ln minutes back for focused work.</source>
        <translation>
            <numerusform>%Ln minute back for focused work.</numerusform>
            <numerusform>%Ln minutes back for focused work.</numerusform>
        </translation>
    </message>
    <message id="home.value.zero">
        <source>Hold %1 in any app to start dictating or editing.</source>
        <translation>Hold %1 in any app to start dictating or editing.</translation>
    </message>
    <message id="home.status.permissionsReady">
        <source>Permissions ready</source>
        <translation>Permissions ready</translation>
    </message>
    <message id="home.status.permissionsMissing">
        <source>Permissions missing</source>
        <translation>Permissions missing</translation>
    </message>
    <message id="diraMode.title">
        <source>Rire Mode</source>
        <translation>Rire Mode</translation>
    </message>
    <message id="writing.classic">
        <source>Classic</source>
        <translation>Classic</translation>
    </message>
    <message id="sidebar.dashboard">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="sidebar.writing">
        <source>Writing</source>
        <translation>Writing</translation>
    </message>
    <message id="sidebar.settings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="sidebar.help">
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message id="help.eyebrow">
        <source>Velmo Rire · Help</source>
        <translation>Velmo Rire · Help</translation>
    </message>
    <message id="help.title">
        <source>How to Use Velmo</source>
        <translation>How to Use Velmo</translation>
    </message>
    <message id="help.subtitle">
        <source>Dictate, edit selected text, and recover setup when something feels off.</source>
        <translation>Dictate, edit selected text, and recover setup when something feels off.</translation>
    </message>
    <message id="Dictation Mode">
        <source>Dictation Mode</source>
        <translation>Dictation Mode</translation>
    </message>
    <message id="Voice → polished text">
        <source>Voice → polished text</source>
        <translation>Voice → polished text</translation>
    </message>
    <message id="Click anywhere you want to type, hold your hotkey, and speak naturally. Velmo Rire transcribes and polishes your speech into clean text, then types it where your cursor is.">
        <source>Click anywhere you want to type, hold your hotkey, and speak naturally. Velmo Rire transcribes and polishes your speech into clean text, then types it where your cursor is.</source>
        <translation>Click anywhere you want to type, hold your hotkey, and speak naturally. Velmo Rire transcribes and polishes your speech into clean text, then types it where your cursor is.</translation>
    </message>
    <message id="help.dictation.holdToSpeak">
        <source>Hold to speak, release to input</source>
        <translation>Hold to speak, release to input</translation>
    </message>
    <message id="Command Mode">
        <source>Command Mode</source>
        <translation>Command Mode</translation>
    </message>
    <message id="Voice instruction → edit selected text">
        <source>Voice instruction → edit selected text</source>
        <translation>Voice instruction → edit selected text</translation>
    </message>
    <message id="Select any text first, then hold your hotkey and speak your instruction. Velmo Rire edits the selected text according to your voice command.">
        <source>Select any text first, then hold your hotkey and speak your instruction. Velmo Rire edits the selected text according to your voice command.</source>
        <translation>Select any text first, then hold your hotkey and speak your instruction. Velmo Rire edits the selected text according to your voice command.</translation>
    </message>
    <message id="help.command.trySaying">
        <source>Try saying:</source>
        <translation>Try saying:</translation>
    </message>
    <message id="help.command.example.translate">
        <source>Translate to English</source>
        <translation>Translate to English</translation>
    </message>
    <message id="help.command.example.shorter">
        <source>Make it shorter</source>
        <translation>Make it shorter</translation>
    </message>
    <message id="help.command.example.grammar">
        <source>Fix the grammar</source>
        <translation>Fix the grammar</translation>
    </message>
    <message id="help.shortcuts.title">
        <source>Shortcuts &amp; Tips</source>
        <translation>Shortcuts &amp; Tips</translation>
    </message>
    <message id="shortcut.holdToSpeak">
        <source>Hold to dictate; with text selected, speak an instruction</source>
        <translation>Hold to dictate; with text selected, speak an instruction</translation>
    </message>
    <message id="shortcut.switchLanguage">
        <source>Switch the output language while recording</source>
        <translation>Switch the output language while recording</translation>
    </message>
    <message id="shortcut.cancelRecording">
        <source>Cancel recording</source>
        <translation>Cancel recording</translation>
    </message>
    <message id="help.troubleshooting.title">
        <source>Troubleshooting</source>
        <translation>Troubleshooting</translation>
    </message>
    <message id="permission.microphone">
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message id="permission.accessibility">
        <source>Accessibility</source>
        <translation>Accessibility</translation>
    </message>
    <message id="Go to Settings to enable permissions">
        <source>Go to Settings to enable permissions</source>
        <translation>Go to Settings to enable permissions</translation>
    </message>
    <message id="Contact Support">
        <source>Contact Support</source>
        <translation>Contact Support</translation>
    </message>
    <message id="permission.notEnabled">
        <source>Not enabled</source>
        <translation>Not enabled</translation>
    </message>
    <message id="home.eyebrow">
        <source>Velmo Rire · Home</source>
        <translation>Velmo Rire · Home</translation>
    </message>
    <message id="home.subtitle">
        <source>Voice in. Polished writing out.</source>
        <translation>Voice in. Polished writing out.</translation>
    </message>
    <message id="home.value.eyebrow">
        <source>This week</source>
        <translation>This week</translation>
    </message>
    <message id="home.value.wordsWritten" numerus="yes">
        <source>words written</source>
        <translation>
            <numerusform>word written</numerusform>
            <numerusform>words written</numerusform>
        </translation>
    </message>
    <message id="home.next.fixSetup">
        <source>Finish permissions to start using Velmo Rire.</source>
        <translation>Finish permissions to start using Velmo Rire.</translation>
    </message>
    <message id="home.next.openSettings">
        <source>Open Settings →</source>
        <translation>Open Settings →</translation>
    </message>
    <message id="Home">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="Account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="action.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="settings.hotkey.registering">
        <source>Registering %1…</source>
        <translation>Registering %1…</translation>
    </message>
    <message id="settings.hotkey.registered">
        <source>%1 is registered. Hold it now to try Velmo Rire.</source>
        <translation>%1 is registered. Hold it now to try Velmo Rire.</translation>
    </message>
    <message id="settings.hotkey.unconfirmed">
        <source>Couldn't confirm this shortcut. Try another shortcut or recheck Accessibility permission.</source>
        <translation>Couldn't confirm this shortcut. Try another shortcut or recheck Accessibility permission.</translation>
    </message>
    <message id="settings.hotkey.selected">
        <source>%1 selected. Waiting for registration feedback…</source>
        <translation>%1 selected. Waiting for registration feedback…</translation>
    </message>
    <message id="settings.hotkey.detected">
        <source>%1 detected. You're ready to use Velmo Rire.</source>
        <translation>%1 detected. You're ready to use Velmo Rire.</translation>
    </message>
    <message id="permission.ready.subtitle">
        <source>Ready for voice input and text insertion</source>
        <translation>Ready for voice input and text insertion</translation>
    </message>
    <message id="permission.microphone.settings.subtitle">
        <source>Connect a microphone or turn one on in your sound settings, then recheck</source>
        <translation>Connect a microphone or turn one on in your sound settings, then recheck</translation>
    </message>
    <message id="permission.accessibility.settings.subtitle">
        <source>Turn on assistive technologies in your desktop's accessibility settings, then recheck</source>
        <translation>Turn on assistive technologies in your desktop's accessibility settings, then recheck</translation>
    </message>
    <message id="permission.openSettings">
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message id="home.readiness.permissions.ready">
        <source>Microphone and Accessibility are ready</source>
        <translation>Microphone and Accessibility are ready</translation>
    </message>
    <message id="home.readiness.permissions.missing">
        <source>Recover missing access below</source>
        <translation>Recover missing access below</translation>
    </message>
    <message id="permission.recheckHint">
        <source>After changing your desktop's settings, click Recheck so Velmo Rire can confirm access.</source>
        <translation>After changing your desktop's settings, click Recheck so Velmo Rire can confirm access.</translation>
    </message>
    <message id="permission.recoveryHint">
        <source>Velmo Rire needs Microphone and Accessibility access to listen and insert text.</source>
        <translation>Velmo Rire needs Microphone and Accessibility access to listen and insert text.</translation>
    </message>
    <message id="permission.microphone.manualSteps">
        <source>This desktop has no microphone permission to grant: plug in or unmute a microphone in your sound settings, then click Recheck.</source>
        <translation>This desktop has no microphone permission to grant: plug in or unmute a microphone in your sound settings, then click Recheck.</translation>
    </message>
    <message id="permission.accessibility.manualSteps">
        <source>Turn on assistive technologies yourself (for example with gsettings set org.gnome.desktop.interface toolkit-accessibility true), sign in again, then click Recheck.</source>
        <translation>Turn on assistive technologies yourself (for example with gsettings set org.gnome.desktop.interface toolkit-accessibility true), sign in again, then click Recheck.</translation>
    </message>
    <message id="settings.launchAtLogin.disabled">
        <source>Disabled. Turn this on to keep Velmo Rire ready after restart.</source>
        <translation>Disabled. Turn this on to keep Velmo Rire ready after restart.</translation>
    </message>
    <message id="settings.launchAtLogin.enabled">
        <source>Velmo Rire will start automatically when you sign in.</source>
        <translation>Velmo Rire will start automatically when you sign in.</translation>
    </message>
    <message id="settings.launchAtLogin.pending">
        <source>Enabled by default; Velmo Rire will be added to your startup applications.</source>
        <translation>Enabled by default; Velmo Rire will be added to your startup applications.</translation>
    </message>
    <message id="settings.launchAtLogin.requiresApproval">
        <source>Switched off in your desktop's startup applications; turn it on there.</source>
        <translation>Switched off in your desktop's startup applications; turn it on there.</translation>
    </message>
    <message id="settings.launchAtLogin.unavailable">
        <source>Startup applications are unavailable in this build.</source>
        <translation>Startup applications are unavailable in this build.</translation>
    </message>
    <message id="settings.launchAtLogin.failed">
        <source>Couldn't update startup applications: %1</source>
        <translation>Couldn't update startup applications: %1</translation>
    </message>
    <message id="audioInput.systemDefault">
        <source>System Default</source>
        <translation>System Default</translation>
    </message>
    <message id="profile.signInRequired">
        <source>Sign in to save your name.</source>
        <translation>Sign in to save your name.</translation>
    </message>
    <message id="profile.nativeLanguage.signInRequired">
        <source>Sign in to save your native language.</source>
        <translation>Sign in to save your native language.</translation>
    </message>
    <message id="profile.saveFailed">
        <source>Couldn’t save profile</source>
        <translation>Couldn’t save profile</translation>
    </message>
    <message id="settings.eyebrow">
        <source>Velmo Rire · Settings</source>
        <translation>Velmo Rire · Settings</translation>
    </message>
    <message id="settings.subtitle">
        <source>Tune the setup you use every day.</source>
        <translation>Tune the setup you use every day.</translation>
    </message>
    <message id="settings.shortcut">
        <source>Shortcut</source>
        <translation>Shortcut</translation>
    </message>
    <message id="settings.shortcut.subtitle">
        <source>The key you hold while you speak</source>
        <translation>The key you hold while you speak</translation>
    </message>
    <message id="settings.shortcut.current">
        <source>Current shortcut</source>
        <translation>Current shortcut</translation>
    </message>
    <message id="action.change">
        <source>Change…</source>
        <translation>Change…</translation>
    </message>
    <message id="settings.shortcut.fnHint">
        <source>Fn never reaches Linux, so this shortcut is the Right Ctrl key. Hold it, speak, and let go.</source>
        <translation>Fn never reaches Linux, so this shortcut is the Right Ctrl key. Hold it, speak, and let go.</translation>
    </message>
    <message id="settings.profile.title">
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message id="settings.profile.subtitle">
        <source>Personal context used by Velmo Rire</source>
        <translation>Personal context used by Velmo Rire</translation>
    </message>
    <message id="settings.profile.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="settings.profile.name.subtitle">
        <source>Shown in prompts and account surfaces</source>
        <translation>Shown in prompts and account surfaces</translation>
    </message>
    <message id="settings.profile.name.placeholder">
        <source>Your name</source>
        <translation>Your name</translation>
    </message>
    <message id="profile.saving">
        <source>Saving…</source>
        <translation>Saving…</translation>
    </message>
    <message id="profile.saved">
        <source>Saved</source>
        <translation>Saved</translation>
    </message>
    <message id="home.readiness.permissions.title">
        <source>Permissions</source>
        <translation>Permissions</translation>
    </message>
    <message id="permission.recheck">
        <source>Recheck</source>
        <translation>Recheck</translation>
    </message>
    <message id="settings.bubblePosition">
        <source>Bubble position</source>
        <translation>Bubble position</translation>
    </message>
    <message id="settings.bubblePosition.subtitle">
        <source>Bottom is recommended; pointer keeps the Bubble near where you start speaking.</source>
        <translation>Bottom is recommended; pointer keeps the Bubble near where you start speaking.</translation>
    </message>
    <message id="settings.launchAtLogin">
        <source>Open at login</source>
        <translation>Open at login</translation>
    </message>
    <message id="settings.showInDock">
        <source>Show in taskbar</source>
        <translation>Show in taskbar</translation>
    </message>
    <message id="settings.showInDock.subtitle">
        <source>Keep the Velmo Rire window in the taskbar and window list.</source>
        <translation>Keep the Velmo Rire window in the taskbar and window list.</translation>
    </message>
    <message id="settings.updates">
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message id="settings.checkForUpdates">
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message id="settings.shortcut.change">
        <source>Change hotkey</source>
        <translation>Change hotkey</translation>
    </message>
    <message id="settings.shortcut.change.subtitle">
        <source>Choose the shortcut you want to hold when speaking.</source>
        <translation>Choose the shortcut you want to hold when speaking.</translation>
    </message>
    <message id="action.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="settings.language.unavailable">
        <source>Unavailable</source>
        <translation>Unavailable</translation>
    </message>
    <message id="settings.language.manage">
        <source>Manage output languages</source>
        <translation>Manage output languages</translation>
    </message>
    <message id="settings.language.eyebrow">
        <source>Writing</source>
        <translation>Writing</translation>
    </message>
    <message id="settings.language.selectedCycle">
        <source>Selected cycle</source>
        <translation>Selected cycle</translation>
    </message>
    <message id="settings.language.autoLocked">
        <source>Auto is locked to the first position. Other languages stay in the order you add them.</source>
        <translation>Auto is locked to the first position. Other languages stay in the order you add them.</translation>
    </message>
    <message id="settings.language.suggestions">
        <source>Suggested for you</source>
        <translation>Suggested for you</translation>
    </message>
    <message id="action.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="search.clear">
        <source>Clear search</source>
        <translation>Clear search</translation>
    </message>
    <message id="auth.email.label">
        <source>E-mail address</source>
        <translation>E-mail address</translation>
    </message>
    <message id="auth.waitingForBrowser">
        <source>Waiting for your browser</source>
        <translation>Waiting for your browser</translation>
    </message>
    <message id="settings.language.allLanguages">
        <source>All languages</source>
        <translation>All languages</translation>
    </message>
    <message id="settings.language.cycleChip.remove">
        <source>Removes it from the cycle</source>
        <translation>Removes it from the cycle</translation>
    </message>
    <message id="settings.language.less">
        <source>Less</source>
        <translation>Less</translation>
    </message>
    <message id="settings.language.more">
        <source>More languages</source>
        <translation>More languages</translation>
    </message>
    <message id="settings.profile.nativeLanguage">
        <source>Native Language</source>
        <translation>Native Language</translation>
    </message>
    <message id="settings.profile.language.eyebrow">
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message id="settings.profile.language.subtitle">
        <source>Used as lightweight context for Velmo Rire. You can change it anytime.</source>
        <translation>Used as lightweight context for Velmo Rire. You can change it anytime.</translation>
    </message>
    <message id="settings.profile.notSet">
        <source>Not set</source>
        <translation>Not set</translation>
    </message>
    <message id="writing.eyebrow">
        <source>Velmo Rire · Writing</source>
        <translation>Velmo Rire · Writing</translation>
    </message>
    <message id="writing.subtitle">
        <source>Shape language, context, and Rire Mode for your writing.</source>
        <translation>Shape language, context, and Rire Mode for your writing.</translation>
    </message>
    <message id="writing.output.title">
        <source>Output</source>
        <translation>Output</translation>
    </message>
    <message id="writing.output.subtitle">
        <source>Choose the languages Velmo can write into.</source>
        <translation>Choose the languages Velmo can write into.</translation>
    </message>
    <message id="settings.language.output">
        <source>Output languages</source>
        <translation>Output languages</translation>
    </message>
    <message id="settings.language.output.subtitle">
        <source>Shift cycles through this list while recording.</source>
        <translation>Shift cycles through this list while recording.</translation>
    </message>
    <message id="settings.language.manage.short">
        <source>Manage…</source>
        <translation>Manage…</translation>
    </message>
    <message id="writing.context.title">
        <source>Context</source>
        <translation>Context</translation>
    </message>
    <message id="writing.context.subtitle">
        <source>Lightweight language context for better writing decisions.</source>
        <translation>Lightweight language context for better writing decisions.</translation>
    </message>
    <message id="settings.profile.language.row.subtitle">
        <source>Used as lightweight context for writing</source>
        <translation>Used as lightweight context for writing</translation>
    </message>
    <message id="writing.mode.title">
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message id="writing.mode.subtitle">
        <source>Choose the writing path Velmo uses while recording.</source>
        <translation>Choose the writing path Velmo uses while recording.</translation>
    </message>
    <message id="settings.diraMode.description">
        <source>Rire Mode turns your speech straight into polished writing, understanding tone, intent and emotion without a second polish step.</source>
        <translation>Rire Mode turns your speech straight into polished writing, understanding tone, intent and emotion without a second polish step.</translation>
    </message>
    <message id="action.retry">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="settings.language.saveFailed">
        <source>Couldn’t save your output languages. %1</source>
        <translation>Couldn’t save your output languages. %1</translation>
    </message>
    <message id="settings.language.manage.subtitle">
        <source>Pick up to %1 languages Shift cycles through. Auto always stays first.</source>
        <translation>Pick up to %1 languages Shift cycles through. Auto always stays first.</translation>
    </message>
    <message id="settings.language.count">
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message id="settings.language.limitReached">
        <source>Limit reached. Remove a language to add another.</source>
        <translation>Limit reached. Remove a language to add another.</translation>
    </message>
    <message id="settings.language.preview">
        <source>Cycle preview: %1</source>
        <translation>Cycle preview: %1</translation>
    </message>
    <message id="permission.accessibility.turnOn.noSessionBus">
        <source>There is no desktop session bus to ask.</source>
        <translation>There is no desktop session bus to ask.</translation>
    </message>
    <message id="permission.accessibility.turnOn.noBus">
        <source>The desktop&apos;s accessibility service (AT-SPI) did not answer: it may not be installed or running.</source>
        <translation>The desktop&apos;s accessibility service (AT-SPI) did not answer: it may not be installed or running.</translation>
    </message>
    <message id="permission.accessibility.turnOn.refused">
        <source>The desktop&apos;s accessibility service kept assistive technologies off.</source>
        <translation>The desktop&apos;s accessibility service kept assistive technologies off.</translation>
    </message>
    <message id="permission.accessibility.noSettings">
        <source>%1 No accessibility settings could be opened either.</source>
        <translation>%1 No accessibility settings could be opened either.</translation>
    </message>
    <message id="permission.accessibility.turnOn">
        <source>Turn On</source>
        <translation>Turn On</translation>
    </message>
    <message id="onboarding.permissions.turnOn">
        <source>Turn On</source>
        <translation>Turn On</translation>
    </message>
    <message id="onboarding.permissions.recheck">
        <source>Recheck</source>
        <translation>Recheck</translation>
    </message>
    <message id="onboarding.permissions.microphone.connect">
        <source>No microphone found. Connect one or turn it on in your sound settings, then recheck.</source>
        <translation>No microphone found. Connect one or turn it on in your sound settings, then recheck.</translation>
    </message>
</context>
</TS>
