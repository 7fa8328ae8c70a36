# The batch front-ends in bin/ and the bundled samples: the generator of the
# sample images, and tests that run the front-ends in the real GIMP against
# the plug-ins of this build.
add_executable(make_samples ${PROJECT_SOURCE_DIR}/samples/make_samples.cc)
target_link_libraries(make_samples PRIVATE test_png_io)
