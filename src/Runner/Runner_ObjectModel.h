#pragma once
// Object mode's start-up: the built-in objects, made once while the game's
// header is read, and the "resource" object on the global object, which
// names every asset of the game data by its index once every chunk is read.
void JS_InitBuiltInObjects();
void JS_CreateResourceObject();
