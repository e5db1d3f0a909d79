/* SPDX-License-Identifier: Apache-2.0 */
/* A host application built against the installed package: checks the record layout, then scans a
 * gray PGM picture with the installed adapter and models and prints the text. */
#include <KXScanCode.h>
#include <KXHostPlatform.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A binary PGM of 8-bit gray; null when it is not one. */
static uint8_t* ReadPgm(const char* path, int* width, int* height)
{
	FILE* f = fopen(path, "rb");
	if (!f)
		return NULL;
	int maxval = 0;
	uint8_t* pixels = NULL;
	if (fscanf(f, "P5 %d %d %d", width, height, &maxval) == 3 && maxval == 255 && fgetc(f) != EOF && *width > 0
	    && *height > 0 && *width <= 16384 && *height <= 16384) {
		const size_t size = (size_t)*width * (size_t)*height;
		pixels = malloc(size);
		if (pixels && fread(pixels, 1, size, f) != size) {
			free(pixels);
			pixels = NULL;
		}
	}
	fclose(f);
	return pixels;
}

int main(int argc, char** argv)
{
	KXLogSetSink(KX_LOG_SINK_NONE, NULL);
	if (sizeof(CodeInfoResult) != 1020 || sizeof(PointLocationInfo) != 368 || sizeof(Beta1thInfo) != 24)
		return 1;
	if (!GetCompileTime())
		return 1;
	printf("layout ok\n");
	if (argc < 2)
		return 0;

	int width = 0, height = 0;
	uint8_t* frame = ReadPgm(argv[1], &width, &height);
	if (!frame) {
		fprintf(stderr, "cannot read %s\n", argv[1]);
		return 1;
	}
	KXScanCodeHandle engine = NULL;
	int rc = Init(&engine);
	CodeInfoResult result;
	memset(&result, 0, sizeof result);
	PointLocationInfo where;
	memset(&where, 0, sizeof where);
	if (rc == 0)
		rc = Process(engine, frame, width, height, 1, 1, &result, &where);
	DeInit(engine);
	free(frame);
	if (rc != 0 || result.deCodeResultLen <= 0) {
		fprintf(stderr, "no text (%d)\n", rc);
		return 1;
	}
	printf("text=%.*s\n", result.deCodeResultLen, result.deCodeResult);
	return 0;
}
