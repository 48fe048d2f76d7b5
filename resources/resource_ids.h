/* Resource ids of glimmersaver.scr, shared by the .rc script and the code. */
#ifndef GLIMMER_RESOURCE_IDS_H
#define GLIMMER_RESOURCE_IDS_H

#define IDI_GLIMMERSAVER 101
#define IDS_WINDOW_TITLE 1000
#define IDR_SCENE_DOCUMENT 107

/* Error texts 2100-2112 and display-capability texts 2200-2212. */
#define IDS_ERROR_FIRST 2100
#define IDS_DISPLAY_FIRST 2200

#endif
