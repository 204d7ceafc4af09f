// The worker's sequence: wait for the screen and enigma, then supervise the subtitles.
#pragma once

void RunWorker();
