# Run as a script (cmake -P): writes the shell completion scripts of the built binary ORVO into
# the directory OUT, under the names the shells look for.
foreach(shell_and_file IN ITEMS "bash;orvo" "zsh;_orvo" "fish;orvo.fish")
  list(GET shell_and_file 0 shell)
  list(GET shell_and_file 1 file)
  file(MAKE_DIRECTORY ${OUT}/${shell})
  execute_process(COMMAND ${ORVO} completion ${shell} OUTPUT_FILE ${OUT}/${shell}/${file}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
