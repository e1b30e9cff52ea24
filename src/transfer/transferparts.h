#pragma once

class AppState;
class CommSetup;
class EnvironmentOptions;
class Language;
class LineGuard;
class ParameterStore;
class Prompter;
class ValueConversion;

// What a transfer works with: the program's long-lived objects, by reference.
struct TransferParts
{
    AppState &state;
    Language &language;
    Prompter &prompter;
    ParameterStore &store;
    ValueConversion &conversion;
    EnvironmentOptions &options;
    CommSetup &comm;
    LineGuard &guard;
};
